// The page: the program's runs in the terminal, the picture of its
// image, the palette and the choice of images, joined. A click answers
// only the prompt it belongs to: a cell the point prompt, a colour the
// colour prompt, an image the file name prompt; while the exercise of
// predicting the next pop is on, a cell answers the exercise alone.

import { File } from '@bjorn3/browser_wasi_shim';
import terminalStyle from '@xterm/xterm/css/xterm.css';
import moduleBytes from 'quarzel:module';
import { EXAMPLES, openImages } from './images.js';
import { openExercise } from './exercise.js';
import { COLOURS, textOn } from './palette.js';
import { keepRoom } from './layout.js';
import { openPicture } from './picture.js';
import { INTERRUPTED, Keyboard, runProgram } from './program.js';
import { openQueueView } from './queue_view.js';
import { openReplay } from './replay.js';
import { rove } from './roving.js';
import { openTerminal } from './terminal.js';

const FILE_PROMPT = 'Enter image file name :';
const POINT_PROMPT = 'Enter the point at which the fill should start (x,y):';
const COLOUR_PROMPT = /Pixel color is (-?\d+)\. Enter the new color: $/;
const STACK_FULL = 'Error adding to stack.Region may not be totally filed.';
// As much of the output as holds the longest of these.
const TAIL = 80;

const style = document.createElement('style');
style.textContent = terminalStyle;
document.head.prepend(style);

const byId = (id) => document.getElementById(id);
const status = byId('status');
const newRun = byId('new-run');
const stackNote = byId('stack-note');
// The program's folder: the examples from the start, and every image
// chosen since, for this run and the next.
const files = new Map([...EXAMPLES].map(([name, bytes]) => [name, new File(bytes)]));
const module = WebAssembly.compile(moduleBytes);

let keyboard = null;
// The run's output so far, as far as telling which prompt it is at.
let tail = '';
// The prompt the program waits at, once shown and until answered:
// 'file', 'point' or 'colour', else null; and at the colour prompt, the
// colour it refuses.
let prompt = null;
let refused = null;
let answeredName = false;
let nameToType = null;
// The stack-full warnings since the image was last shown; the
// diagnostics of the run, and what it wrote after the name was answered
// until an image came, which is all a failed load writes.
let stackFulls = 0;
let diagnostics = '';
let loading = '';
let loaded = false;

// User timing marks, for the page's benchmark (bench/page_bench.mjs):
// each answer sent, each prompt shown, each picture drawn and painted.
const mark = (name) => performance.mark(`quarzel:${name}`);

const swatches = [];

function showPrompt(next, colour = null) {
  // Each write of the program's output tells the prompt again: the
  // swatches are set only when it changes.
  if (next === prompt && colour === refused) {
    return;
  }
  prompt = next;
  refused = colour;
  for (const [value, button] of swatches.entries()) {
    const isRefused = next === 'colour' && value === colour;
    button.classList.toggle('refused', isRefused);
    button.setAttribute('aria-disabled', String(next !== 'colour' || isRefused));
    button.title = isRefused ? `colour ${value} is the pixel's own: the program asks again` : '';
  }
}

const terminal = openTerminal(byId('terminal'), {
  name: 'The program\'s dialogue',
  onLine: (text) => {
    mark('answer');
    if (keyboard === null) {
      return;
    }
    if (prompt === 'file') {
      answeredName = true;
    } else if (prompt === 'point') {
      const point = text.match(/^\s*(-?\d+),\s*(-?\d+)/);
      if (point !== null) {
        picture.choose(Number(point[1]), Number(point[2]));
      }
    }
    // A blank line leaves the program at the same prompt.
    if (text.trim() !== '') {
      showPrompt(null);
    }
    keyboard.type(text);
  },
  onEnd: () => keyboard?.end(),
  onInterrupt: () => keyboard?.interrupt(),
});
let exercise = null;
let queueView = null;
const picture = openPicture(byId('picture'), byId('cells'), {
  onPoint: (x, y) => {
    if (exercise.takesClicks()) {
      exercise.answer(x, y);
      return;
    }
    if (prompt === 'point') {
      terminal.answer(`${x},${y}`);
    }
    terminal.focus();
  },
  byId,
});
const replay = openReplay(byId('picture'), byId, {
  onFill: (fill) => {
    exercise.fill(fill);
    queueView.fill(fill);
  },
  onStep: (step) => exercise.step(step),
});
queueView = openQueueView(byId, replay);
exercise = openExercise(byId, byId('picture'), replay, {
  onActive: (on) => {
    queueView.lock(on);
    replay.exercising(on);
  },
});

for (const [value, colour] of COLOURS.entries()) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'swatch';
  button.style.background = colour;
  button.style.color = textOn(value);
  button.textContent = String(value);
  button.setAttribute('aria-label', `colour ${value}`);
  button.addEventListener('click', () => {
    if (prompt === 'colour' && value !== refused) {
      terminal.answer(String(value));
    }
    terminal.focus();
  });
  byId('palette').append(button);
  swatches.push(button);
}
rove(byId('palette'));
keepRoom(byId('image'), byId('terminal'));

function atFilePrompt() {
  return keyboard !== null && !answeredName && prompt === 'file';
}

function typeNameWhenAsked() {
  if (nameToType !== null && atFilePrompt()) {
    const name = nameToType;
    nameToType = null;
    terminal.answer(name);
  }
}

// Said beside the picture once the fill that made it is summed up:
// whether it ran the work stack full, how often, and whether that left
// pixels of the region unreached (`unreached` of them).
function showStackFulls(fulls = 0, unreached = 0) {
  const times = fulls === 1 ? 'once' : `${fulls} times`;
  stackNote.hidden = fulls === 0;
  stackNote.textContent = fulls === 0 ? '' : `The work stack ran full ${times} in the last fill, `
    + (unreached > 0 ? `so the region may be partly unfilled: ${unreached} of its pixels were never reached. `
      + 'Another fill from a cell still in the old colour goes on with it.'
      : 'yet every pixel of the region was reached and filled.');
}

// What the page says once a run has ended.
function ending(exitStatus) {
  if (exitStatus === 0) {
    return 'The run has ended (status 0). Start a new run, or choose an image to load it in one.';
  }
  if (exitStatus === INTERRUPTED) {
    return `The run was interrupted by Ctrl-C (status ${INTERRUPTED}). Start a new run to go on.`;
  }
  const lines = `${diagnostics}\n${loading}`.split('\n').map((line) => line.trim()).filter((line) => line !== '');
  return `The image could not be loaded (status ${exitStatus}): ${lines.join(' ')} `
    + 'Check the name and the file, then choose an image or start a new run.';
}

const decoder = new TextDecoder();
const errorDecoder = new TextDecoder();

async function start() {
  newRun.hidden = true;
  status.textContent = '';
  terminal.clear();
  picture.clear();
  replay.clear();
  tail = '';
  diagnostics = '';
  loading = '';
  loaded = false;
  stackFulls = 0;
  showStackFulls();
  showPrompt(null);
  answeredName = false;
  keyboard = new Keyboard();
  terminal.accept(true);
  terminal.focus();
  const exitStatus = await runProgram(await module, {
    files,
    keyboard,
    onOutput: (bytes) => {
      terminal.write(bytes);
      const text = decoder.decode(bytes, { stream: true });
      if (answeredName && !loaded) {
        loading = (loading + text).slice(0, 2000);
      }
      const before = tail.length;
      tail = (tail + text).slice(-TAIL - text.length);
      // Each warning counted once: those that end in the new text.
      const found = tail.split(STACK_FULL).length - 1;
      const old = tail.slice(0, before).split(STACK_FULL).length - 1;
      stackFulls += found - old;
      tail = tail.slice(-TAIL);
      const colour = tail.match(COLOUR_PROMPT);
      if (tail.endsWith(FILE_PROMPT)) {
        showPrompt('file');
        mark('file-prompt');
      } else if (tail.endsWith(POINT_PROMPT)) {
        showPrompt('point');
      } else if (colour !== null) {
        showPrompt('colour', Number(colour[1]));
      } else {
        showPrompt(null);
      }
      typeNameWhenAsked();
    },
    onError: (bytes) => {
      terminal.write(bytes);
      diagnostics = (diagnostics + errorDecoder.decode(bytes, { stream: true })).slice(0, 2000);
    },
    onImage: (shown) => {
      loaded = true;
      picture.show(shown);
      const fulls = stackFulls;
      stackFulls = 0;
      showStackFulls();
      replay.show(shown, shown.record, (figures) => showStackFulls(fulls, figures.unreached.length));
      mark('drawn');
      requestAnimationFrame(() => mark('painted'));
    },
  });
  keyboard = null;
  showPrompt(null);
  picture.choose(-1, -1);
  terminal.accept(false);
  status.textContent = ending(exitStatus);
  newRun.hidden = false;
  if (nameToType !== null) {
    start();
  } else {
    newRun.focus();
  }
}

openImages(
  { examples: byId('examples'), chooser: byId('chooser'), dropZone: byId('drop-zone'),
    pasted: byId('pasted'), usePasted: byId('use-pasted') },
  {
    onImage: (name, bytes) => {
      // The folder holds, under each name, the image chosen under it last:
      // an example's button puts the shipped one back, over a file of the
      // user's of the same name, which keeps its own bytes apart.
      files.set(name, new File(bytes ?? EXAMPLES.get(name)));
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
