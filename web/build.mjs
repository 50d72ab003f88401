#!/usr/bin/env node
// Builds quarzel.html, one file that holds the whole page: its script,
// bundled by esbuild with the WebAssembly module, the example images and
// the code of the program's fill (from src/img_stck.cpp) inside it, and
// its style, put into page.html. The same inputs give
// the same bytes.
//
//   build.mjs MODULE.wasm OUT.html NODE_MODULES EXAMPLES NAME...
//
// NODE_MODULES is the folder that npm ci filled from package-lock.json
// (web/CMakeLists.txt does so in the build folder). Each NAME is an
// example image in the folder EXAMPLES, which the page offers under that
// name, in this order.

import { readFile, rename, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [modulePath, outPath, modulesArgument, examplesFolder, ...exampleNames] = process.argv.slice(2);
if (examplesFolder === undefined) {
  process.stderr.write('usage: build.mjs MODULE.wasm OUT.html NODE_MODULES EXAMPLES NAME...\n');
  process.exit(2);
}
const modules = resolve(modulesArgument);
const esbuild = await import(pathToFileURL(join(modules, 'esbuild', 'lib', 'main.js')).href);

// 'quarzel:module' is the module built for the page.
const theModule = {
  name: 'quarzel-module',
  setup(build) {
    build.onResolve({ filter: /^quarzel:module$/ }, () => ({ path: resolve(modulePath), namespace: 'file' }));
  },
};

// 'quarzel:fill-code' is fill's code as src/img_stck.cpp has it, with the
// line of each action of its record (fill_lines.js, which fails the
// build when one is not found).
const { codeOfFill } = await import('./fill_lines.js');
const fillSource = join(here, '..', 'src', 'img_stck.cpp');
let fillCode;
try {
  fillCode = codeOfFill(await readFile(fillSource, 'utf8'));
} catch (error) {
  process.stderr.write(`build.mjs: ${error.message}\n`);
  process.exit(1);
}
const theFillCode = {
  name: 'quarzel-fill-code',
  setup(build) {
    build.onResolve({ filter: /^quarzel:fill-code$/ }, () => ({ path: 'fill-code', namespace: 'quarzel' }));
    build.onLoad({ filter: /^fill-code$/, namespace: 'quarzel' }, () => ({
      contents: JSON.stringify(fillCode),
      loader: 'json',
    }));
  },
};

// 'quarzel:examples' is the Map of the examples' names to their bytes,
// made from the names given, so that no list of them is kept by hand.
// Each file is taken as bytes, whatever its name ends with.
const theExamples = {
  name: 'quarzel-examples',
  setup(build) {
    build.onResolve({ filter: /^quarzel:examples$/ }, () => ({ path: 'examples', namespace: 'quarzel' }));
    build.onLoad({ filter: /^examples$/, namespace: 'quarzel' }, () => {
      const imports = exampleNames.map((name, at) => `import example${at} from ${JSON.stringify(`example:${name}`)};`);
      const entries = exampleNames.map((name, at) => `[${JSON.stringify(name)}, example${at}]`);
      return { contents: `${imports.join('\n')}\nexport default new Map([${entries.join(', ')}]);\n`, loader: 'js' };
    });
    build.onResolve({ filter: /^example:/ }, ({ path }) => ({
      path: resolve(examplesFolder, path.slice('example:'.length)),
      namespace: 'quarzel-example',
    }));
    build.onLoad({ filter: /.*/, namespace: 'quarzel-example' }, async ({ path }) => ({
      contents: await readFile(path),
      loader: 'binary',
    }));
  },
};

const bundle = await esbuild.build({
  entryPoints: [join(here, 'main.js')],
  bundle: true,
  format: 'iife',
  platform: 'browser',
  target: 'es2022',
  minify: true,
  legalComments: 'inline',
  charset: 'utf8',
  write: false,
  absWorkingDir: here,
  nodePaths: [modules],
  loader: { '.wasm': 'binary', '.txt': 'binary', '.css': 'text' },
  plugins: [theModule, theFillCode, theExamples],
  logLevel: 'error',
});
const script = bundle.outputFiles[0].text;
const template = await readFile(join(here, 'page.html'), 'utf8');
const style = await readFile(join(here, 'page.css'), 'utf8');
// The page carries the code of these packages, and so their licences.
const bundled = [
  ['@xterm/xterm', ['LICENSE']],
  ['@xterm/addon-fit', ['LICENSE']],
  ['@xterm/addon-unicode-graphemes', ['LICENSE']],
  ['@bjorn3/browser_wasi_shim', ['LICENSE-MIT', 'LICENSE-APACHE']],
];
let notices = `quarzel, LICENSE:\n\n${await readFile(join(here, '..', 'LICENSE'), 'utf8')}`;
notices += '\nThe page holds the code of these packages too:\n';
for (const [name, files] of bundled) {
  const { version } = JSON.parse(await readFile(join(modules, name, 'package.json'), 'utf8'));
  for (const file of files) {
    notices += `\n${name} ${version}, ${file}:\n\n${await readFile(join(modules, name, file), 'utf8')}`;
  }
}
// A function as the replacement, so that no "$" in the script is read
// as a pattern of replace's own; a comment cannot hold "--".
const page = template.replace('/*STYLE*/', () => style).replace('/*SCRIPT*/', () => script)
  .replace('<!--NOTICES-->', () => `<!--\n${notices.replaceAll('--', '- -')}-->`);
// Written whole or not at all.
const partial = `${outPath}.partial`;
await writeFile(partial, page);
await rename(partial, outPath);
