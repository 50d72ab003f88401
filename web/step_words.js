// The fill told for a learner, from its record: each step in a sentence
// that says what the pop found and why it was skipped (already
// recoloured, of another colour, or outside the image), and the fill's
// cost, its pixels against its pops. Nothing here is kept a step: one
// pass over the record notes when each pixel was written, and a step's
// sentence reads that and the step's own entries.

import { POPPED, PUSHED, REFUSED, STACK_BOUND, WRITTEN } from './record.js';

const plural = (count, one, many) => `${count} ${count === 1 ? one : many}`;

// When each pixel was written, by one pass over the record: the order of
// its write (1 for the first, 0 for a pixel never written) and the step
// of it; and how many pops were skipped for each reason.
export function writesOf(record, figures, rows, columns) {
  const { events } = record;
  const order = new Int32Array(rows * columns);
  const stepOf = new Int32Array(rows * columns);
  const skipped = { recoloured: 0, other: 0, outside: 0 };
  let written = 0;
  let step = 0;
  let popped = -1;
  // Met in the record's order, a pixel already written has its order.
  const skip = () => {
    if (popped >= 0) {
      const x = events[3 * popped + 1];
      const y = events[3 * popped + 2];
      skipped[reasonOf(x, y, rows, columns, (at) => order[at] > 0)] += 1;
    }
  };
  for (let i = 0; i < events.length / 3; ++i) {
    const kind = events[3 * i];
    if (kind === POPPED) {
      skip();
      popped = i;
      step += 1;
    } else if (kind === WRITTEN) {
      const at = events[3 * i + 1] * columns + events[3 * i + 2];
      written += 1;
      order[at] = written;
      stepOf[at] = step;
      popped = -1;
    }
  }
  skip();
  return { order, stepOf, skipped };
}

// Why a pop of (x, y) was skipped: outside the image, or, inside, the
// pixel written before it (written(index) says whether), or else of
// another colour than the old one.
function reasonOf(x, y, rows, columns, written) {
  if (x < 0 || x >= rows || y < 0 || y >= columns) {
    return 'outside';
  }
  return written(x * columns + y) ? 'recoloured' : 'other';
}

// The fill's cost in words: the pixels it wrote, the pops they took, and
// the pops skipped, by reason.
export function costInWords(figures, writes) {
  const { popped, changed } = figures;
  const { recoloured, other, outside } = writes.skipped;
  const skipped = popped - changed;
  let text = `${plural(changed, 'pixel', 'pixels')} cost ${plural(popped, 'pop', 'pops')}; `;
  text += `${skipped} ${skipped === 1 ? 'was' : 'were'} skipped`;
  if (skipped > 0) {
    const reasons = [[recoloured, 'already recoloured'], [other, 'of another colour'], [outside, 'outside the image']]
      .filter(([count]) => count > 0).map(([count, why]) => `${count} ${why}`);
    text += `: ${reasons.join(', ')}`;
  }
  return `${text}.`;
}

// Why the pop of `at`, which wrote nothing, was skipped, in words, of the
// program's fill or the model's: `stepOf` gives the pop that wrote each
// pixel. This pop wrote nothing, so a pixel written is written before it.
function skipInWords({ record, figures, rows, columns }, at, stepOf) {
  const { x, y } = at.popped;
  const why = reasonOf(x, y, rows, columns, (index) => at.written[index] === 1);
  if (why === 'outside') {
    return 'skipped: outside the image';
  }
  if (why === 'recoloured') {
    return `skipped: already recoloured, at pop ${stepOf[x * columns + y]}`;
  }
  return `skipped: of another colour, ${figures.before[x * columns + y]}, not the old ${record.oldColour}`;
}

// The sentence of one step: `at` is the replayer's state at it (record.js).
export function stepInWords({ record, figures, rows, columns, writes }, at) {
  const { events } = record;
  const pending = at.pending.length / 2;
  const writtenSoFar = countWritten(at.written);
  let text = `Pop ${at.step} of ${figures.popped}: `;
  if (at.popped === null) {
    text += `the start (${record.x},${record.y}) is pushed, nothing popped yet`;
  } else {
    const { x, y } = at.popped;
    text += `popped (${x},${y}), `;
    if (at.poppedWritten) {
      text += `of the old colour ${record.oldColour}: recoloured ${record.newColour}, `;
      text += pushesInWords(events, figures.stepEnd[at.step - 1], figures.stepEnd[at.step]);
    } else {
      text += skipInWords({ record, figures, rows, columns }, at, writes.stepOf);
    }
  }
  return `${text}; ${pending} pending on the stack; ${writtenSoFar} of ${figures.changed} pixels written.`;
}

// The sentence of one step of the page's queue model of the fill
// (queue_model.js), said as the model's, not the program's: `fill` is
// the program's fill, for its image and colours, `model` the model's
// { figures }, `at` its replayer's state at the step.
export function modelStepInWords({ record, figures, rows, columns }, model, at) {
  const pending = at.pending.length / 2;
  let text = `The queue model, pop ${at.step} of ${model.figures.popped}: `;
  if (at.popped === null) {
    text += `the start (${record.x},${record.y}) is pushed, nothing popped yet`;
  } else {
    const { x, y } = at.popped;
    text += `popped (${x},${y}), `;
    if (at.poppedWritten) {
      text += 'recoloured';
    } else {
      text += skipInWords({ record, figures, rows, columns }, at, model.figures.writeStep);
    }
  }
  return `${text}; ${pending} pending in the queue; ${countWritten(at.written)} of ${model.figures.changed} pixels `
    + 'written.';
}

function countWritten(written) {
  let count = 0;
  for (let i = 0; i < written.length; ++i) {
    count += written[i];
  }
  return count;
}

// The pushes of a written pixel's step, entries `from` to `to`.
function pushesInWords(events, from, to) {
  let pushed = 0;
  for (let i = from; i < to; ++i) {
    const kind = events[3 * i];
    if (kind === PUSHED) {
      pushed += 1;
    } else if (kind === REFUSED) {
      return `then ${plural(pushed, 'neighbour', 'neighbours')} pushed before the stack was full `
        + `(${STACK_BOUND}): the push of (${events[3 * i + 1]},${events[3 * i + 2]}) was refused, `
        + 'a warning counted, and its other neighbours not tried';
    }
  }
  return 'and its four neighbours pushed: left, right, above, then below, on top';
}
