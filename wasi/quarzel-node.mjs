#!/usr/bin/env -S node --no-warnings
// Runs the WebAssembly build of quarzel under Node's own WASI (preview 1)
// as if it were a native program: its standard streams are this
// process's, a file name typed to it means what it means at a shell
// (relative names from the folder this was started in, absolute ones
// from the root), and its exit status is this process's.
//
//   quarzel-node.mjs MODULE.wasm
//
// The module sees the whole file system below "/", as a native program
// does, and nothing else of the host: no environment but PWD (which
// wasi/working_folder.cpp reads) and no arguments but its name.
// --no-warnings keeps Node's note that WASI is experimental off the
// program's standard error.

import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [modulePath] = process.argv.slice(2);
if (modulePath === undefined || process.argv.length !== 3) {
  process.stderr.write('usage: quarzel-node.mjs MODULE.wasm\n');
  process.exit(2);
}

let bytes;
try {
  bytes = await readFile(modulePath);
} catch (error) {
  process.stderr.write(`quarzel-node.mjs: ${modulePath}: ${error.message}\n`);
  process.exit(2);
}

const wasi = new WASI({
  version: 'preview1',
  args: ['quarzel'],
  env: { PWD: process.cwd() },
  preopens: { '/': '/' },
  returnOnExit: true,
});
const module = await WebAssembly.compile(bytes);
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
