// One run of the program: the WebAssembly module under a WASI of the
// page's own making (browser_wasi_shim), with its standard input typed
// by the user, its output handed to the page, and a word each time it
// shows its image.

import { ConsoleStdout, Fd, PreopenDirectory, WASI, WASIProcExit, wasi as defs } from '@bjorn3/browser_wasi_shim';
import { asyncify } from './asyncify.js';
import { recordOf } from './record.js';

// What the user has typed and the program has not read yet.
export class Keyboard {
  constructor() {
    this.bytes = new Uint8Array(0);
    this.ended = false;
    this.interrupted = false;
    this.waiters = [];
  }

  // Hands text to the program as typed input.
  type(text) {
    const more = new TextEncoder().encode(text);
    const joined = new Uint8Array(this.bytes.length + more.length);
    joined.set(this.bytes);
    joined.set(more, this.bytes.length);
    this.bytes = joined;
    this.wake();
  }

  // The end of the input, as Ctrl-D on an empty line gives it.
  end() {
    this.ended = true;
    this.wake();
  }

  // Ctrl-C: the program is stopped at its next read, as a terminal's
  // interrupt would end it.
  interrupt() {
    this.interrupted = true;
    this.wake();
  }

  wake() {
    for (const resolve of this.waiters.splice(0)) {
      resolve();
    }
  }

  ready() {
    return this.bytes.length > 0 || this.ended || this.interrupted;
  }

  whenReady() {
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  take(size) {
    const taken = this.bytes.slice(0, size);
    this.bytes = this.bytes.slice(taken.length);
    return taken;
  }
}

// Standard input as the program's WASI sees it: a terminal, read as far
// as the user has typed.
class KeyboardFd extends Fd {
  constructor(keyboard) {
    super();
    this.keyboard = keyboard;
  }

  fd_fdstat_get() {
    return { ret: 0, fdstat: new defs.Fdstat(defs.FILETYPE_CHARACTER_DEVICE, 0) };
  }

  fd_read(size) {
    return { ret: 0, data: this.keyboard.take(size) };
  }
}

// The pixels of the image the program shows, which of them changed since
// the display before, as runs along a row too, and which are not
// colours; and the record of the fill before this display, if one ran:
// as the module hands them to its import, copied out of its memory as
// it is now, a view taken afresh on each display, since the memory's
// buffer is a new one after it grows.
function pictureOf(memory, [rows, columns, pixelsAt, eventsAt, entries, argumentsAt, changedAt, runsAt, runCount,
  uncolouredAt, uncolouredCount]) {
  const { buffer } = memory;
  return {
    rows,
    columns,
    pixels: new Int32Array(buffer, pixelsAt, rows * columns).slice(),
    changed: new Uint8Array(buffer, changedAt, rows * columns).slice(),
    runs: new Int32Array(buffer, runsAt, 2 * runCount).slice(),
    uncoloured: new Int32Array(buffer, uncolouredAt, uncolouredCount).slice(),
    record: recordOf(buffer, { entries, eventsAt, argumentsAt }),
  };
}

// The exit status of a run that Ctrl-C ended, as a shell gives it: 128
// and SIGINT's number.
export const INTERRUPTED = 130;

// Runs the compiled module once, in a folder holding `files` (a Map of
// name to the shim's File). Resolves to the exit status.
export async function runProgram(module, { files, keyboard, onOutput, onError, onImage }) {
  const fds = [
    new KeyboardFd(keyboard),
    new ConsoleStdout((bytes) => onOutput(bytes)),
    new ConsoleStdout((bytes) => onError(bytes)),
    new PreopenDirectory('/', files),
  ];
  const wasi = new WASI(['quarzel'], [], fds, { debug: false });
  let instance;
  // Where the saved stack goes, as the module tells it before its main.
  let waitingStack = null;
  const waiting = asyncify(() => instance.exports, () => waitingStack);
  const plainRead = wasi.wasiImport.fd_read;
  const imports = {
    wasi_snapshot_preview1: {
      ...wasi.wasiImport,
      // Standard input waits for the user; every other read is at once.
      fd_read: waiting.suspending((fd, ...rest) => {
        if (fd === 0 && keyboard.interrupted) {
          throw new WASIProcExit(INTERRUPTED);
        }
        if (fd === 0 && !keyboard.ready()) {
          return keyboard.whenReady();
        }
        return plainRead(fd, ...rest);
      }),
    },
    quarzel_page: {
      image_shown: (...shown) => onImage(pictureOf(instance.exports.memory, shown)),
      waiting_stack: (start, size) => {
        waitingStack = [start, size];
      },
    },
  };
  instance = await WebAssembly.instantiate(module, imports);
  wasi.inst = instance;
  try {
    await waiting.run('_start');
    return 0;
  } catch (error) {
    if (error instanceof WASIProcExit) {
      return error.code;
    }
    throw error;
  }
}
