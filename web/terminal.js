// The terminal pane: xterm.js with a shell's line editor. What the user
// types is echoed and kept until Enter sends the line to the program.
// Left, Right, Home, End, Delete and Backspace edit at the cursor;
// Ctrl-U erases up to the cursor and Ctrl-W the word before it, as a
// terminal's line discipline does at the end of a line; Up and Down
// bring back the run's earlier lines; Ctrl-D sends what is typed
// without a line end, or, on an empty line, ends the input; Ctrl-C
// interrupts the run. Any other key types nothing, Tab and Shift+Tab
// among them, which move the focus on as everywhere in the page. Text
// that comes without key presses (an input method, dictation, an emoji
// picker) is typed as if keyed. The columns and rows follow the pane's
// size. The program's output is written as it comes.

import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';

const ESC = '\x1b';
// Reverse wraparound: a backspace at the left edge goes to the end of
// the row above when the line wrapped there, so that the cursor can walk
// back over an answer longer than what is left of the prompt's row.
const BACK_OVER_WRAPS = `${ESC}[?45h`;
const ERASE_BELOW = `${ESC}[J`;
const CURSOR_SHOWN = `${ESC}[?25h`;
const CURSOR_HIDDEN = `${ESC}[?25l`;

// The keys that edit, as a terminal sends them: xterm gives the cursor
// keys in both of their forms.
const KEYS = new Map([
  ['\r', 'enter'], ['\x7f', 'backspace'], ['\b', 'backspace'], ['\x04', 'end-of-input'], ['\x03', 'interrupt'],
  ['\x15', 'erase-before'], ['\x17', 'erase-word'], ['\x0b', 'erase-after'], ['\x01', 'home'], ['\x05', 'end'],
  [`${ESC}[D`, 'left'], [`${ESC}OD`, 'left'], [`${ESC}[C`, 'right'], [`${ESC}OC`, 'right'],
  [`${ESC}[A`, 'up'], [`${ESC}OA`, 'up'], [`${ESC}[B`, 'down'], [`${ESC}OB`, 'down'],
  [`${ESC}[H`, 'home'], [`${ESC}OH`, 'home'], [`${ESC}[1~`, 'home'], [`${ESC}[7~`, 'home'],
  [`${ESC}[F`, 'end'], [`${ESC}OF`, 'end'], [`${ESC}[4~`, 'end'], [`${ESC}[8~`, 'end'],
  [`${ESC}[3~`, 'delete'],
]);

// Splits what xterm hands on into keys: an escape sequence whole, every
// other character alone. CSI is ESC [, parameters, then one final
// byte; SS3 is ESC O and one byte; ESC and any other character is a key
// with Alt.
export function keysOf(data) {
  const keys = [];
  const sequence = /\x1b\[[0-?]*[ -/]*[@-~]|\x1bO.|\x1b./suy;
  let at = 0;
  while (at < data.length) {
    sequence.lastIndex = at;
    const found = data[at] === ESC ? sequence.exec(data) : null;
    const key = found === null ? String.fromCodePoint(data.codePointAt(at)) : found[0];
    keys.push(key);
    at += key.length;
  }
  return keys;
}

// Whether a character is one that a line may hold: none of the C0 or C1
// controls, which a terminal would take as commands.
function printable(key) {
  return !/^[\x00-\x1f\x7f-\x9f]$/u.test(key) && !key.startsWith(ESC);
}

// The columns a character takes on the screen: two for the wide ones
// of East Asian scripts and for emoji, none for a combining mark.
function widthOf(character) {
  if (/\p{Mn}|\p{Me}|\u200d|[\ufe00-\ufe0f]/u.test(character)) {
    return 0;
  }
  return /\p{Extended_Pictographic}|[\u1100-\u115f\u2e80-\u303e\u3041-\u33ff\u3400-\u4dbf\u4e00-\u9fff\ua000-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6\u{20000}-\u{3fffd}]/u
    .test(character) ? 2 : 1;
}

const widthOfAll = (characters) => characters.reduce((sum, character) => sum + widthOf(character), 0);

// Opens the terminal in `element`, named `name` for a screen reader.
// onLine(text) is given each line sent, with its line end; onEnd() the
// end of the input; onInterrupt() Ctrl-C.
export function openTerminal(element, { name, onLine, onEnd, onInterrupt }) {
  const terminal = new Terminal({
    convertEol: true,
    scrollback: 5000,
    cursorBlink: true,
    // Lines written are kept in the page as text too, for a screen
    // reader.
    screenReaderMode: true,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
    fontSize: 14,
    theme: { background: '#1e1e1e', foreground: '#f0f0f0' },
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.open(element);
  element.querySelector('[role=list]')?.setAttribute('aria-label', name);
  terminal.write(BACK_OVER_WRAPS);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(element);

  // The line as typed, one character a cell, and the cursor's place in
  // it; the lines sent in this run, and which of them Up has brought
  // back (history.length for the line being typed, kept in draft).
  let line = [];
  let cursor = 0;
  let history = [];
  let recalled = 0;
  let draft = [];
  let accepting = true;

  const back = (characters) => '\b'.repeat(widthOfAll(characters));

  // Shows `next` in place of the line, with the cursor at `at`: back to
  // the line's start, the new line, the rest of the screen erased, then
  // back to the cursor.
  function redraw(next, at) {
    terminal.write(back(line.slice(0, cursor)) + next.join('') + ERASE_BELOW + back(next.slice(at)));
    line = next;
    cursor = at;
  }

  function send(text) {
    if (line.length > 0) {
      history.push(line.join(''));
    }
    recalled = history.length;
    draft = [];
    line = [];
    cursor = 0;
    onLine(text);
  }

  function recall(index) {
    if (index < 0 || index > history.length || index === recalled) {
      return;
    }
    if (recalled === history.length) {
      draft = line;
    }
    recalled = index;
    const next = index === history.length ? draft : Array.from(history[index]);
    redraw(next, next.length);
  }

  const edits = {
    enter() {
      const text = line.join('');
      redraw(line, line.length);
      terminal.write('\r\n');
      send(`${text}\n`);
    },
    backspace() {
      if (cursor > 0) {
        redraw([...line.slice(0, cursor - 1), ...line.slice(cursor)], cursor - 1);
      }
    },
    delete() {
      if (cursor < line.length) {
        redraw([...line.slice(0, cursor), ...line.slice(cursor + 1)], cursor);
      }
    },
    'end-of-input'() {
      if (line.length === 0) {
        onEnd();
      } else {
        send(line.join(''));
      }
    },
    interrupt() {
      redraw(line, line.length);
      terminal.write('^C\r\n');
      line = [];
      cursor = 0;
      onInterrupt();
    },
    'erase-before'() {
      redraw(line.slice(cursor), 0);
    },
    'erase-after'() {
      redraw(line.slice(0, cursor), cursor);
    },
    'erase-word'() {
      let start = cursor;
      while (start > 0 && /\s/u.test(line[start - 1])) {
        start -= 1;
      }
      while (start > 0 && !/\s/u.test(line[start - 1])) {
        start -= 1;
      }
      redraw([...line.slice(0, start), ...line.slice(cursor)], start);
    },
    left() {
      if (cursor > 0) {
        terminal.write(back([line[cursor - 1]]));
        cursor -= 1;
      }
    },
    right() {
      if (cursor < line.length) {
        terminal.write(line[cursor]);
        cursor += 1;
      }
    },
    home() {
      terminal.write(back(line.slice(0, cursor)));
      cursor = 0;
    },
    end() {
      terminal.write(line.slice(cursor).join(''));
      cursor = line.length;
    },
    up() {
      recall(recalled - 1);
    },
    down() {
      recall(recalled + 1);
    },
  };

  function typeKeys(data) {
    if (!accepting) {
      return;
    }
    for (const key of keysOf(data)) {
      const edit = KEYS.get(key);
      if (edit !== undefined) {
        edits[edit]();
        if (!accepting) {
          return;
        }
      } else if (printable(key)) {
        redraw([...line.slice(0, cursor), key, ...line.slice(cursor)], cursor + 1);
      }
    }
  }

  terminal.onData(typeKeys);
  // Tab is the page's, to move the focus on; xterm would type it.
  terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

  // In screen-reader mode xterm leaves the input events of its text box
  // alone, so text that comes without a key press, which only such an
  // event brings, is typed here. A key xterm took is in the box's input
  // event too (a blank, for one): the key's own text is not typed twice.
  const box = terminal.textarea;
  let keyed = null;
  terminal.onKey(({ key }) => {
    keyed = key;
  });
  element.addEventListener('keydown', () => {
    keyed = null;
  }, true);
  element.addEventListener('keyup', () => {
    keyed = null;
  }, true);
  box.addEventListener('input', (event) => {
    if (event.inputType === 'insertText' && event.data && !event.isComposing && event.data !== keyed) {
      typeKeys(event.data);
    }
    keyed = null;
    box.value = '';
  });

  return {
    terminal,
    // The program's output, as it writes it.
    write(bytes) {
      terminal.write(bytes);
    },
    // An answer given for the user in place of what is half typed: shown
    // as if typed, then Enter.
    answer(text) {
      if (accepting) {
        const typed = Array.from(text);
        redraw(typed, typed.length);
        edits.enter();
      }
    },
    // Whether keys reach the program: not once its run has ended, when
    // the cursor stops too.
    accept(on) {
      accepting = on;
      line = [];
      cursor = 0;
      if (on) {
        history = [];
        recalled = 0;
        draft = [];
      }
      terminal.options.cursorBlink = on;
      terminal.write(on ? CURSOR_SHOWN : CURSOR_HIDDEN);
    },
    // Clears the screen and its scrollback once all written before is
    // drawn: a full reset, in the same queue as the output, which turns
    // the modes set here off.
    clear() {
      terminal.write(`${ESC}c${BACK_OVER_WRAPS}`);
    },
    focus() {
      terminal.focus();
    },
  };
}
