// The program's own fill beside the replay: the code of fill as
// src/img_stck.cpp had it when the page was built (build.mjs reads it
// through fill_lines.js), one item a line, numbered as in the file. At
// each step the lines the step ran are shaded, and the line of its last
// action carries aria-current="step" and a mark; the list scrolls within
// its box to keep that line in sight, in the frame after.

import fillCode from 'quarzel:fill-code';
import { actionsOf } from './fill_lines.js';

export function openFillCode(list) {
  const { first, lines, at } = fillCode;
  list.start = first;
  const items = lines.map((line) => {
    const item = document.createElement('li');
    item.textContent = line;
    item.classList.toggle('comment', line.trim().startsWith('//'));
    list.append(item);
    return item;
  });
  let marked = [];
  let current = null;
  let sighting = 0;

  function mark(actions) {
    for (const item of marked) {
      item.classList.remove('ran');
    }
    current?.removeAttribute('aria-current');
    marked = actions.map((action) => items[at[action]]);
    for (const item of marked) {
      item.classList.add('ran');
    }
    current = marked.length > 0 ? marked[marked.length - 1] : null;
    if (current === null) {
      return;
    }
    current.setAttribute('aria-current', 'step');
    // In the next frame's callback, where the browser lays the page out
    // for that frame anyway: read at once, the line's place would have it
    // lay the page out in the middle of the replay's drawing.
    cancelAnimationFrame(sighting);
    sighting = requestAnimationFrame(keepInSight);
  }

  // Scrolls the list within its own box, never the page, to bring the
  // marked line into sight.
  function keepInSight() {
    if (current === null) {
      return;
    }
    const box = list.parentElement;
    const top = current.offsetTop - list.offsetTop;
    if (top < box.scrollTop || top + current.offsetHeight > box.scrollTop + box.clientHeight) {
      box.scrollTop = Math.max(0, top - box.clientHeight / 3);
    }
  }

  return {
    // Marks the lines of step `step` of a fill, or none (view null).
    show(view) {
      if (view === null) {
        mark([]);
        return;
      }
      const { record, figures, rows, columns, step } = view;
      mark(actionsOf(record, figures, step, rows, columns));
    },
  };
}
