// The terminal pane: xterm.js with a shell's line editor. What the user
// types is echoed once and kept until Enter sends the line to the
// program. Left, Right, Home, End, Delete and Backspace edit at the
// cursor, by grapheme cluster (so one Backspace erases one emoji);
// Ctrl-Left, Ctrl-Right, Alt-B and Alt-F move by word; Ctrl-U cuts
// what lies before the cursor, Ctrl-K what lies after it and Ctrl-W the
// word before it, and Ctrl-Y yanks the last cut back, as readline does;
// Up and Down bring back the run's earlier lines; Ctrl-D sends what is
// typed without a line end, or, on an empty line, ends the input; Ctrl-C
// interrupts the run. Any other key types nothing, Tab and Shift+Tab
// among them, which move the focus on as everywhere in the page; a
// pasted tab is typed, as a terminal passes it on. Text that comes
// without key presses (an input method, dictation, an emoji picker) is
// typed as if keyed. The columns and rows follow the pane's size.
//
// An edit writes only what it changes, so that a long pasted line is
// echoed once and a screen reader hears each typed character once.
// Everything goes to xterm in order through one queue that waits for
// each write's callback before the next (xterm's flow control), so
// xterm never holds more than a chunk and never discards any.

import { FitAddon } from '@xterm/addon-fit';
import { UnicodeGraphemesAddon } from '@xterm/addon-unicode-graphemes';
import { Terminal } from '@xterm/xterm';

import { measureReaderRowsTogether } from './reader_rows.js';

const ESC = '\x1b';
// Reverse wraparound: a backspace at the left edge goes to the end of
// the row above when the line wrapped there, so that the cursor can walk
// back over an answer longer than what is left of the prompt's row.
const BACK_OVER_WRAPS = `${ESC}[?45h`;
const ERASE_BELOW = `${ESC}[J`;
const CURSOR_SHOWN = `${ESC}[?25h`;
const CURSOR_HIDDEN = `${ESC}[?25l`;
// The most given to xterm in one write. xterm parses a write whole in
// one task, and goes on to the next write only while its own time
// budget of a few milliseconds lasts: a fill's output (hundreds of
// lines) in slices of this size lets it stop between them for a frame,
// where in one write it held the page some 40 ms, over 100 ms on a busy
// machine. A slice of some twenty lines takes it a few milliseconds.
const CHUNK = 1 << 10;
const TAB_STOP = 8;

// The keys that edit, as a terminal sends them: xterm gives the cursor
// keys in both of their forms, and with Ctrl or Alt as a parameter.
const KEYS = new Map([
  ['\r', 'enter'], ['\x7f', 'backspace'], ['\b', 'backspace'], ['\x04', 'end-of-input'], ['\x03', 'interrupt'],
  ['\x15', 'cut-before'], ['\x17', 'cut-word'], ['\x0b', 'cut-after'], ['\x19', 'yank'], ['\x01', 'home'],
  ['\x05', 'end'],
  [`${ESC}[D`, 'left'], [`${ESC}OD`, 'left'], [`${ESC}[C`, 'right'], [`${ESC}OC`, 'right'],
  [`${ESC}[A`, 'up'], [`${ESC}OA`, 'up'], [`${ESC}[B`, 'down'], [`${ESC}OB`, 'down'],
  [`${ESC}[H`, 'home'], [`${ESC}OH`, 'home'], [`${ESC}[1~`, 'home'], [`${ESC}[7~`, 'home'],
  [`${ESC}[F`, 'end'], [`${ESC}OF`, 'end'], [`${ESC}[4~`, 'end'], [`${ESC}[8~`, 'end'],
  [`${ESC}[3~`, 'delete'],
  [`${ESC}[1;5D`, 'word-left'], [`${ESC}[1;3D`, 'word-left'], [`${ESC}b`, 'word-left'],
  [`${ESC}[1;5C`, 'word-right'], [`${ESC}[1;3C`, 'word-right'], [`${ESC}f`, 'word-right'],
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

// Whether a character is one that a line may hold: a tab, or none of
// the C0 or C1 controls, which a terminal would take as commands.
function printable(key) {
  return key === '\t' || (!/^[\x00-\x1f\x7f-\x9f]$/u.test(key) && !key.startsWith(ESC));
}

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
const clustersOf = (text) => Array.from(graphemes.segment(text), ({ segment }) => segment);

// The columns a text takes as xterm draws it, by the Unicode provider
// that the grapheme addon gives xterm: the addon is activated once more
// on a registry of our own, which keeps the provider, and the text is
// measured as xterm's own string measure does. Of the properties a
// provider gives for a code point, bit 0 says it joins the one before
// and bits 1 and 2 are the width of the cluster so far.
function measurerOf() {
  const providers = new Map();
  new UnicodeGraphemesAddon().activate({
    unicode: { register: (provider) => providers.set(provider.version, provider), activeVersion: '' },
  });
  const provider = providers.get('15-graphemes');
  const widthOf = (properties) => (properties >> 1) & 3;
  const known = new Map();
  return (text) => {
    let columns = known.get(text);
    if (columns === undefined) {
      columns = 0;
      let preceding = 0;
      for (const character of text) {
        const properties = provider.charProperties(character.codePointAt(0), preceding);
        columns += widthOf(properties) - ((properties & 1) === 1 ? widthOf(preceding) : 0);
        preceding = properties;
      }
      if (text.length < 32) {
        known.set(text, columns);
      }
    }
    return columns;
  };
}

// Readline's words: letters and digits.
const inWord = (cluster) => /[\p{L}\p{N}]/u.test(cluster);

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
    // The grapheme addon sets xterm's Unicode version.
    allowProposedApi: true,
    fontFamily: 'ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace',
    fontSize: 14,
    theme: { background: '#1e1e1e', foreground: '#f0f0f0' },
  });
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  terminal.loadAddon(new UnicodeGraphemesAddon());
  terminal.open(element);
  measureReaderRowsTogether(terminal);
  element.querySelector('[role=list]')?.setAttribute('aria-label', name);
  const measure = measurerOf();

  // What is to be written, in order; whether xterm still works on the
  // last chunk given it; and whether the writes wait, after an Enter,
  // for the next frame (holdForFrame).
  let queued = [];
  let writing = false;
  let held = false;
  function pump() {
    if (writing || held || queued.length === 0) {
      return;
    }
    let chunk = queued.join('');
    queued = [];
    if (chunk.length > CHUNK) {
      queued.push(chunk.slice(CHUNK));
      chunk = chunk.slice(0, CHUNK);
    }
    writing = true;
    terminal.write(chunk, () => {
      writing = false;
      pump();
    });
  }
  function out(text) {
    if (text !== '') {
      queued.push(text);
      pump();
    }
  }
  // A line's end and what the program writes in answer to it are given
  // to xterm in a task after the next frame, which then shows the
  // program's picture of the answer at once. Parsed before it, a fill's
  // hundreds of lines of output put that frame off by one; and the line
  // feed alone scrolls the terminal, which xterm draws again whole in
  // the frame, some 13 ms of it here. A frame that never comes (a tab
  // out of sight) holds them a tenth of a second at most.
  function holdForFrame() {
    if (held) {
      return;
    }
    held = true;
    const release = () => {
      if (held) {
        held = false;
        pump();
      }
    };
    requestAnimationFrame(() => setTimeout(release, 0));
    setTimeout(release, 100);
  }

  out(BACK_OVER_WRAPS);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(element);

  // The column the output has come to, as far as a tab typed after it
  // needs: its tab stops are counted from there.
  let column = 0;
  const decoder = new TextDecoder();
  function followColumn(text) {
    const lineEnd = Math.max(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
    column = (lineEnd < 0 ? column : 0) + measure(text.slice(lineEnd + 1));
  }

  // The line as typed, one grapheme cluster an entry, and the cursor's
  // place in it; the column the line starts at; the columns each
  // cluster takes (a tab's depend on where it stands); the last cut,
  // and whether the last edit was a cut, which the next cut joins; the
  // lines sent in this run, and which of them Up has brought back
  // (history.length for the line being typed, kept in draft).
  let line = [];
  let cursor = 0;
  let start = 0;
  let widths = [];
  let cut = [];
  let cutting = false;
  let history = [];
  let recalled = 0;
  let draft = [];
  let accepting = true;

  // The columns each cluster of `clusters` from `from` on takes, the
  // first at column `at` of the line's: a tab's go to the next tab stop.
  // (A wide character that xterm wraps early leaves the row's last
  // column blank; its backspace steps over that column, so it is not
  // counted.)
  function widthsOf(clusters, from, at) {
    const found = [];
    let place = at;
    for (const cluster of clusters.slice(from)) {
      const inRow = place % terminal.cols;
      const width = cluster === '\t' ? Math.min(TAB_STOP - (inRow % TAB_STOP), terminal.cols - inRow)
        : measure(cluster);
      found.push(width);
      place += width;
    }
    return found;
  }
  const shown = (clusters, from, to) => clusters.slice(from, to)
    .map((cluster, i) => (cluster === '\t' ? ' '.repeat(widths[from + i]) : cluster)).join('');
  const sum = (list, from, to) => list.slice(from, to).reduce((total, width) => total + width, 0);

  // Shows `next` in place of the line, with the cursor at `at`: only
  // from the first cluster that differs, erasing what the old line
  // took beyond the new one's end, then back to the cursor.
  function change(next, at) {
    if (line.length === 0) {
      start = column;
    }
    let from = 0;
    while (from < line.length && from < next.length && line[from] === next[from]) {
      from += 1;
    }
    const oldWidths = widths;
    const oldEnd = sum(oldWidths, from, line.length);
    let text = from < cursor ? '\b'.repeat(sum(oldWidths, from, cursor)) : shown(line, cursor, from);
    widths = [...oldWidths.slice(0, from), ...widthsOf(next, from, start + sum(oldWidths, 0, from))];
    const newEnd = sum(widths, from, next.length);
    text += shown(next, from, next.length);
    if (newEnd < oldEnd) {
      text += ERASE_BELOW;
    }
    text += '\b'.repeat(sum(widths, at, next.length));
    out(text);
    line = next;
    cursor = at;
  }

  // Inserts `text` at the cursor, as clusters: it may join the cluster
  // before it (a combining mark typed after its letter, the second half
  // of a flag).
  function insert(text) {
    const joined = cursor > 0 ? line[cursor - 1] + text : text;
    const clusters = clustersOf(joined);
    const from = cursor > 0 ? cursor - 1 : 0;
    change([...line.slice(0, from), ...clusters, ...line.slice(cursor)], from + clusters.length);
  }

  function moveTo(at) {
    if (at < cursor) {
      out('\b'.repeat(sum(widths, at, cursor)));
    } else {
      out(shown(line, cursor, at));
    }
    cursor = at;
  }

  function startOver() {
    line = [];
    widths = [];
    cursor = 0;
  }

  // Sends `text`, the line with or without its end; a blank line is
  // not kept to be brought back.
  function send(text) {
    const typed = line.join('');
    if (typed.trim() !== '') {
      history.push(typed);
    }
    recalled = history.length;
    draft = [];
    startOver();
    column = 0;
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
    const next = index === history.length ? draft : clustersOf(history[index]);
    change(next, next.length);
  }

  // Cuts from..to of the line: joined to the last cut when the edit
  // before was a cut too, before it or after it as the cursor went.
  function cutOut(from, to) {
    const taken = line.slice(from, to);
    if (!cutting) {
      cut = taken;
    } else {
      cut = from < cursor ? [...taken, ...cut] : [...cut, ...taken];
    }
    change([...line.slice(0, from), ...line.slice(to)], from);
  }

  const wordStartBefore = (at) => {
    let i = at;
    while (i > 0 && !inWord(line[i - 1])) {
      i -= 1;
    }
    while (i > 0 && inWord(line[i - 1])) {
      i -= 1;
    }
    return i;
  };
  const wordEndAfter = (at) => {
    let i = at;
    while (i < line.length && !inWord(line[i])) {
      i += 1;
    }
    while (i < line.length && inWord(line[i])) {
      i += 1;
    }
    return i;
  };

  const edits = {
    enter() {
      const text = line.join('');
      holdForFrame();
      moveTo(line.length);
      out('\r\n');
      send(`${text}\n`);
    },
    backspace() {
      if (cursor > 0) {
        change([...line.slice(0, cursor - 1), ...line.slice(cursor)], cursor - 1);
      }
    },
    delete() {
      if (cursor < line.length) {
        change([...line.slice(0, cursor), ...line.slice(cursor + 1)], cursor);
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
      moveTo(line.length);
      out('^C\r\n');
      startOver();
      column = 0;
      onInterrupt();
    },
    'cut-before'() {
      cutOut(0, cursor);
    },
    'cut-after'() {
      cutOut(cursor, line.length);
    },
    'cut-word'() {
      let from = cursor;
      while (from > 0 && /\s/u.test(line[from - 1])) {
        from -= 1;
      }
      while (from > 0 && !/\s/u.test(line[from - 1])) {
        from -= 1;
      }
      cutOut(from, cursor);
    },
    yank() {
      if (cut.length === 0) {
        return;
      }
      change([...line.slice(0, cursor), ...cut, ...line.slice(cursor)], cursor + cut.length);
    },
    left() {
      if (cursor > 0) {
        moveTo(cursor - 1);
      }
    },
    right() {
      if (cursor < line.length) {
        moveTo(cursor + 1);
      }
    },
    'word-left'() {
      moveTo(wordStartBefore(cursor));
    },
    'word-right'() {
      moveTo(wordEndAfter(cursor));
    },
    home() {
      moveTo(0);
    },
    end() {
      moveTo(line.length);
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
    // Each run of characters is inserted at once: a paste is echoed once.
    let typed = '';
    const flush = () => {
      if (typed !== '') {
        insert(typed);
        typed = '';
        cutting = false;
      }
    };
    for (const key of keysOf(data)) {
      const edit = KEYS.get(key);
      if (edit !== undefined) {
        flush();
        edits[edit]();
        cutting = edit.startsWith('cut-');
        if (!accepting) {
          return;
        }
      } else if (printable(key)) {
        typed += key;
      }
    }
    flush();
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
      const text = decoder.decode(bytes, { stream: true });
      followColumn(text);
      out(text);
    },
    // An answer given for the user in place of what is half typed: shown
    // as if typed, then Enter.
    answer(text) {
      if (accepting) {
        const typed = clustersOf(text);
        change(typed, typed.length);
        edits.enter();
      }
    },
    // Whether keys reach the program: not once its run has ended, when
    // the cursor stops too. A new run starts with no history.
    accept(on) {
      accepting = on;
      startOver();
      if (on) {
        history = [];
        recalled = 0;
        draft = [];
      }
      terminal.options.cursorBlink = on;
      out(on ? CURSOR_SHOWN : CURSOR_HIDDEN);
    },
    // Clears the screen and its scrollback once all written before is
    // drawn: a full reset, in the same queue as the output, which turns
    // the modes set here off.
    clear() {
      column = 0;
      out(`${ESC}c${BACK_OVER_WRAPS}`);
    },
    focus() {
      terminal.focus();
    },
  };
}
