// The page: the program's runs in the terminal, the picture of its
// image, the palette and the choice of images, joined.

import { File } from '@bjorn3/browser_wasi_shim';
import terminalStyle from '@xterm/xterm/css/xterm.css';
import moduleBytes from 'quarzel:module';
import { EXAMPLES, openImages } from './images.js';
import { COLOURS, textOn } from './palette.js';
import { openPicture } from './picture.js';
import { Keyboard, runProgram } from './program.js';
import { openReplay } from './replay.js';
import { openTerminal } from './terminal.js';

const FILE_PROMPT = 'Enter image file name :';

const style = document.createElement('style');
style.textContent = terminalStyle;
document.head.prepend(style);

const byId = (id) => document.getElementById(id);
const status = byId('status');
const newRun = byId('new-run');
// The program's folder: the examples from the start, and every image
// chosen since, for this run and the next.
const files = new Map([...EXAMPLES].map(([name, bytes]) => [name, new File(bytes)]));
const module = WebAssembly.compile(moduleBytes);

let keyboard = null;
// The run's output so far, as far as telling which prompt it is at.
let tail = '';
let answeredName = false;
let nameToType = null;

// User timing marks, for the page's benchmark (bench/page_bench.mjs):
// each answer sent, each prompt shown, each picture drawn and painted.
const mark = (name) => performance.mark(`quarzel:${name}`);

const terminal = openTerminal(byId('terminal'), {
  onLine: (text) => {
    mark('answer');
    if (keyboard !== null) {
      answeredName = true;
      keyboard.type(text);
    }
  },
  onEnd: () => keyboard?.end(),
});
const picture = openPicture(byId('picture'), byId('cells'), { onPoint: (x, y) => terminal.type(`${x},${y}`) });
const replay = openReplay(byId('picture'), byId);

for (const [value, colour] of COLOURS.entries()) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'swatch';
  button.style.background = colour;
  button.style.color = textOn(value);
  button.textContent = String(value);
  button.setAttribute('aria-label', `colour ${value}`);
  button.addEventListener('click', () => terminal.type(String(value)));
  byId('palette').append(button);
}

function atFilePrompt() {
  return keyboard !== null && !answeredName && tail.endsWith(FILE_PROMPT);
}

function typeNameWhenAsked() {
  if (nameToType !== null && atFilePrompt()) {
    const name = nameToType;
    nameToType = null;
    terminal.type(name);
  }
}

const decoder = new TextDecoder();

async function start() {
  newRun.hidden = true;
  status.textContent = '';
  terminal.clear();
  picture.clear();
  replay.clear();
  tail = '';
  answeredName = false;
  keyboard = new Keyboard();
  terminal.accept(true);
  terminal.focus();
  const exitStatus = await runProgram(await module, {
    files,
    keyboard,
    onOutput: (bytes) => {
      terminal.write(bytes);
      tail = (tail + decoder.decode(bytes, { stream: true })).slice(-FILE_PROMPT.length);
      if (tail.endsWith(FILE_PROMPT)) {
        mark('file-prompt');
      }
      typeNameWhenAsked();
    },
    onError: (bytes) => terminal.write(bytes),
    onImage: (shown) => {
      picture.show(shown);
      replay.show(shown, shown.record);
      mark('drawn');
      requestAnimationFrame(() => mark('painted'));
    },
  });
  keyboard = null;
  terminal.accept(false);
  status.textContent = `The run has ended with status ${exitStatus}.`;
  newRun.hidden = false;
  if (nameToType !== null) {
    start();
  }
}

openImages(
  { examples: byId('examples'), chooser: byId('chooser'), dropZone: byId('drop-zone'),
    pasted: byId('pasted'), usePasted: byId('use-pasted') },
  {
    onImage: (name, bytes) => {
      if (bytes !== null) {
        files.set(name, new File(bytes));
      }
      nameToType = name;
      if (atFilePrompt()) {
        typeNameWhenAsked();
      } else if (keyboard === null) {
        start();
      } else {
        // A run is past its first prompt: it ends, and a new one loads
        // the image.
        keyboard.end();
      }
    },
  },
);
newRun.addEventListener('click', () => start());
start();
