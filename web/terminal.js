// The terminal pane: xterm.js with the line discipline of a terminal.
// What the user types is echoed and kept until Enter sends the line to
// the program; Backspace edits it; Ctrl-D sends what is typed without a
// line end, or, on an empty line, ends the input. The program's output
// is written as it comes.

import { Terminal } from '@xterm/xterm';

const ENTER = '\r';
const CTRL_D = '\x04';
const BACKSPACES = new Set(['\x7f', '\b']);

// Opens the terminal in `element`. onLine(text) is given each line sent,
// with its line end; onEnd() the end of the input.
export function openTerminal(element, { onLine, onEnd }) {
  const terminal = new Terminal({
    convertEol: true,
    cols: 110,
    rows: 32,
    scrollback: 5000,
    cursorBlink: true,
    // Lines written are kept in the page as text too, for a screen
    // reader.
    screenReaderMode: true,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
    fontSize: 14,
    theme: { background: '#1e1e1e', foreground: '#f0f0f0' },
  });
  terminal.open(element);
  let line = '';
  let accepting = true;

  terminal.onData((data) => {
    if (!accepting) {
      return;
    }
    for (const key of data) {
      if (key === ENTER) {
        terminal.write('\r\n');
        onLine(`${line}\n`);
        line = '';
      } else if (BACKSPACES.has(key)) {
        if (line.length > 0) {
          line = line.slice(0, -1);
          terminal.write('\b \b');
        }
      } else if (key === CTRL_D) {
        if (line.length === 0) {
          onEnd();
        } else {
          onLine(line);
          line = '';
        }
      } else if (key >= ' ' || key === '\t') {
        line += key;
        terminal.write(key);
      }
    }
  });

  return {
    terminal,
    // The program's output, as it writes it.
    write(bytes) {
      terminal.write(bytes);
    },
    // An answer typed for the user, as if typed key by key, then Enter.
    type(text) {
      if (!accepting) {
        return;
      }
      const typed = line + text;
      line = '';
      terminal.write(text);
      terminal.write('\r\n');
      onLine(`${typed}\n`);
    },
    // Whether keys reach the program: not once its run has ended.
    accept(on) {
      accepting = on;
      line = '';
    },
    // Clears the screen and its scrollback once all written before is
    // drawn: a full reset, in the same queue as the output.
    clear() {
      terminal.write('\x1bc');
    },
    focus() {
      terminal.focus();
    },
  };
}
