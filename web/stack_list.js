// The work stack at the replay's step, as a list beside the picture:
// top first, its size, and its top entries as the dialogue writes a
// position, (row,column), the top one marked as the next to be popped.
// The list is one stop of Tab; Up and Down move between its entries, and
// the entry focused, or under the pointer, is the one whose pixel the
// replay rings on the picture. The same list shows the page's queue
// model's queue, front first and named so, when the replay shows the
// model; and it leaves the next pop unmarked while the exercise asks it.

import { STACK_BOUND } from './record.js';

// How many entries are shown, from the top.
export const SHOWN = 12;

export function openStackList(list, size, rest, { onRing }) {
  const items = [];
  for (let i = 0; i < SHOWN; ++i) {
    const item = document.createElement('li');
    item.tabIndex = i === 0 ? 0 : -1;
    item.hidden = true;
    list.append(item);
    items.push(item);
  }
  let entries = new Int32Array(0);
  let bounds = { rows: 0, columns: 0 };
  let queue = false;
  let hovered = -1;
  let focused = -1;

  // The position of the entry shown at `index`, or null.
  function entryAt(index) {
    const count = entries.length / 2;
    if (index < 0 || index >= Math.min(SHOWN, count)) {
      return null;
    }
    const from = queue ? 2 * index : 2 * (count - 1 - index);
    return { x: entries[from], y: entries[from + 1] };
  }

  function inside({ x, y }) {
    return x >= 0 && x < bounds.rows && y >= 0 && y < bounds.columns;
  }

  list.addEventListener('pointerover', (event) => {
    hovered = items.indexOf(event.target.closest('li'));
    onRing();
  });
  list.addEventListener('pointerleave', () => {
    hovered = -1;
    onRing();
  });
  list.addEventListener('focusin', (event) => {
    focused = items.indexOf(event.target);
    for (const [i, item] of items.entries()) {
      item.tabIndex = i === focused ? 0 : -1;
    }
    onRing();
  });
  list.addEventListener('focusout', () => {
    focused = -1;
    onRing();
  });
  list.addEventListener('keydown', (event) => {
    const moves = { ArrowUp: -1, ArrowDown: 1, Home: -SHOWN, End: SHOWN };
    if (!(event.key in moves) || focused < 0) {
      return;
    }
    event.preventDefault();
    const shown = items.filter((item) => !item.hidden).length;
    items[Math.max(0, Math.min(shown - 1, focused + moves[event.key]))].focus();
  });

  return {
    // Shows the stack `pending` (its positions as row, column pairs,
    // bottom first) of a fill of an image of rows by columns, or nothing
    // when pending is null; with `queue`, the model's queue `pending`,
    // front first. With `nextMarked` false the entry popped next is not
    // marked.
    show(pending, rows, columns, { queue: isQueue = false, nextMarked = true } = {}) {
      entries = pending ?? new Int32Array(0);
      bounds = { rows, columns };
      queue = isQueue;
      const count = entries.length / 2;
      const where = queue ? 'in the queue model\'s queue' : 'on the stack';
      size.textContent = pending === null ? ''
        : count === 0 ? `The ${queue ? 'queue model\'s queue' : 'stack'} is empty.`
          : `${count} ${count === 1 ? 'entry' : 'entries'} ${where}, of at most ${STACK_BOUND}; `
            + `${queue ? 'front' : 'top'} first:`;
      const name = queue ? 'The queue model\'s queue, front first' : 'The work stack, top first';
      if (list.getAttribute('aria-label') !== name) {
        list.setAttribute('aria-label', name);
      }
      for (const [i, item] of items.entries()) {
        const entry = entryAt(i);
        item.hidden = entry === null;
        if (entry === null) {
          continue;
        }
        const text = `(${entry.x},${entry.y})${inside(entry) ? '' : ', outside the image'}`;
        const next = i === 0 && nextMarked;
        const label = next ? `${text}, popped next` : text;
        if (item.textContent !== label) {
          item.textContent = label;
        }
        item.classList.toggle('next', next);
      }
      rest.textContent = count > SHOWN ? `and ${count - SHOWN} more below` : '';
      if (focused >= 0 && items[focused].hidden && count > 0) {
        // The entry focused has gone with its pop: the new top takes it.
        items[0].focus();
      }
    },

    // The pixel to ring on the picture: the entry focused, else the one
    // under the pointer, when it lies inside the image.
    ringed() {
      const entry = entryAt(focused >= 0 ? focused : hovered);
      return entry !== null && inside(entry) ? entry : null;
    },
  };
}
