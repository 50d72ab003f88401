// Which line of the program's own fill each step of its record ran: the
// one place that ties the record (record.js) to the code of fill in
// src/img_stck.cpp, which the page shows as it is.
//
// The lines are found by their text, once, when the page is built
// (build.mjs calls codeOfFill on the source file): each action's line is
// the one line of fill's body, outside comments, that holds its call. A
// line that is no longer found, or found twice, fails the build, so the
// page can never mark a line the program no longer has; line numbers are
// never written down here.
//
// The record notes each push (kept or refused), each pop and each write,
// but not the colour test, which reads a pixel without changing
// anything. It follows from what comes after a pop:
// - a write: the test passed, and the write line ran; then the pushes;
// - nothing: the pop was skipped. Most often at the test, when the pixel
//   is not of the old colour; but outside the image read_pixel answers
//   -1 as for a slash, so when the old colour is -1 the test passes and
//   it is write_pixel's refusal that skips the pop, at the write line.
// The first neighbour's push has a line of its own; the other three share
// one condition, where a refused push ends the condition and the next
// line counts the warning. So the last action of a step, the line marked,
// is its pop's test (or write) when skipped, the line of its last push
// when written, and the warning's line when a push was refused.

import { PUSHED, REFUSED, WRITTEN } from './record.js';

// What each action's line holds, in the order the fill runs them.
export const ACTIONS = {
  start: 'push_xy(&S, x, y);',
  pop: 'pop_xy(&S, &x, &y);',
  test: 'read_pixel(x, y) != old_color',
  write: 'write_pixel(x, y, new_color) != new_color',
  firstPush: 'push_xy(&S, x, y - 1);',
  otherPushes: 'push_xy(&S, x, y + 1)',
  refused: '++warnings;',
};

const HEAD = 'void fill(int x, int y, int old_color, int new_color)';

// Fill's code from the source text of src/img_stck.cpp: its lines from
// its head to its closing brace, the number in the file of the first,
// and the index among them of each action's line. Throws when the head,
// the end or an action's line is missing or ambiguous.
export function codeOfFill(source) {
  const all = source.split('\n');
  const head = all.findIndex((line) => line.trim() === HEAD);
  if (head < 0) {
    throw new Error(`src/img_stck.cpp: no line "${HEAD}"`);
  }
  const end = all.findIndex((line, i) => i > head && line === '}');
  if (end < 0) {
    throw new Error('src/img_stck.cpp: fill has no closing brace at the start of a line');
  }
  const lines = all.slice(head, end + 1);
  const at = {};
  for (const [action, text] of Object.entries(ACTIONS)) {
    const found = [];
    lines.forEach((line, i) => {
      if (!line.trim().startsWith('//') && line.includes(text)) {
        found.push(i);
      }
    });
    if (found.length !== 1) {
      throw new Error(`src/img_stck.cpp: fill has ${found.length} lines with "${text}" (its ${action}), not one`);
    }
    at[action] = found[0];
  }
  return { first: head + 1, lines, at };
}

// The actions step `step` of a record ran, in order (figures are
// record.js's figuresOf): step 0 is the start's push; any other step a
// pop and what followed it, up to the next pop.
export function actionsOf(record, figures, step, rows, columns) {
  if (step === 0) {
    return ['start'];
  }
  const { events, oldColour } = record;
  const from = figures.stepEnd[step - 1];
  const to = figures.stepEnd[step];
  const actions = ['pop', 'test'];
  const x = events[3 * from + 1];
  const y = events[3 * from + 2];
  let pushes = 0;
  let written = false;
  for (let i = from + 1; i < to; ++i) {
    const kind = events[3 * i];
    if (kind === WRITTEN) {
      written = true;
      actions.push('write');
    } else if (kind === PUSHED) {
      pushes += 1;
      actions.push(pushes === 1 ? 'firstPush' : 'otherPushes');
    } else if (kind === REFUSED) {
      actions.push('otherPushes', 'refused');
    }
  }
  const outside = x < 0 || x >= rows || y < 0 || y >= columns;
  if (!written && outside && oldColour === -1) {
    actions.push('write');
  }
  return actions;
}
