// The record of the program's own fill, as the page's module keeps it
// (web/picture.cpp wraps the fill's push_xy, pop_xy and write_pixel at
// the link): read out of the module's memory, summed up in the fill's
// figures, and replayed to any step. A step is one pop: step k is the
// moment after the k-th pop and what the fill did with it, before the
// next pop; step 0 is the moment after the start was pushed.

export const PUSHED = 0;
export const REFUSED = 1;
export const POPPED = 2;
export const WRITTEN = 3;

// The most entries the fill's work stack holds.
export const STACK_BOUND = 10000;

// The record of the fill since the last display, or null when none ran
// (entries 0): its start, its colours and its entries, three ints each
// (kind, row, column), copied out of the module's memory `buffer` from
// where the module gave them.
export function recordOf(buffer, { entries, eventsAt, argumentsAt }) {
  if (entries === 0) {
    return null;
  }
  const [x, y, oldColour, newColour] = new Int32Array(buffer, argumentsAt, 4);
  const events = new Int32Array(buffer, eventsAt, entries * 3).slice();
  return { x, y, oldColour, newColour, events };
}

// The fill's figures, from its record and the image after it (rows,
// columns, pixels as the picture holds them): what was popped, how deep
// the stack went, what changed, what was refused, and, when a push was
// refused, which pixels of the start pixel's region (its four-connected
// region of its colour in the image before the fill) were never
// reached. Also what replaying needs: where each step ends in the
// record and the stack's depth then.
export function figuresOf(record, shown) {
  const work = summingUp(record, shown);
  let next = work.next();
  while (!next.done) {
    next = work.next();
  }
  return next.value;
}

// The same, a part at a time: a generator that yields after each pass
// over the record and returns the figures, so that the page sums up a
// large fill in tasks between which it answers.
export function* summingUp(record, { rows, columns, pixels }) {
  const { events } = record;
  const entries = events.length / 3;
  let popped = 0;
  let changed = 0;
  let refused = 0;
  for (let i = 0; i < entries; ++i) {
    const kind = events[3 * i];
    popped += kind === POPPED ? 1 : 0;
    changed += kind === WRITTEN ? 1 : 0;
    refused += kind === REFUSED ? 1 : 0;
  }
  // stepEnd[k]: the first entry after step k; depth[k]: the stack's depth
  // then, the deepest it is within the step, since only pushes follow a pop.
  const stepEnd = new Int32Array(popped + 1);
  const depth = new Int32Array(popped + 1);
  const refusals = [];
  let step = 0;
  let level = 0;
  for (let i = 0; i < entries; ++i) {
    const kind = events[3 * i];
    if (kind === POPPED) {
      stepEnd[step] = i;
      depth[step] = level;
      step += 1;
      level -= 1;
    } else if (kind === PUSHED) {
      level += 1;
    } else if (kind === REFUSED) {
      refusals.push(step);
    }
  }
  stepEnd[step] = entries;
  depth[step] = level;
  const deepest = depth.reduce((most, d) => Math.max(most, d), 0);
  yield;

  const written = new Uint8Array(rows * columns);
  for (let i = 0; i < entries; ++i) {
    if (events[3 * i] === WRITTEN) {
      written[events[3 * i + 1] * columns + events[3 * i + 2]] = 1;
    }
  }
  // Every write turned a pixel of the old colour into the new one.
  const before = pixels.slice();
  for (let i = 0; i < before.length; ++i) {
    if (written[i] === 1) {
      before[i] = record.oldColour;
    }
  }
  yield;
  const unreached = refused > 0 ? unreachedOf(record, rows, columns, before, written) : [];
  return { popped, deepest, changed, refused, unreached, stepEnd, depth, refusals, before, written };
}

// The pixels of the start pixel's region in the image before the fill
// that the fill did not write, by a search of the page's own: this
// measures the fill, it does not stand in for it (the queue model's
// fill is measured by it too).
export function unreachedOf({ x, y, oldColour }, rows, columns, before, written) {
  if (x < 0 || x >= rows || y < 0 || y >= columns || before[x * columns + y] !== oldColour) {
    return [];
  }
  // A search by a queue of indexes, with no allocation a pixel: it runs
  // within the frame of the fill it measures.
  const seen = new Uint8Array(rows * columns);
  const queue = new Int32Array(rows * columns);
  let tail = 0;
  const visit = (at) => {
    if (seen[at] === 0 && before[at] === oldColour) {
      seen[at] = 1;
      queue[tail++] = at;
    }
  };
  visit(x * columns + y);
  const left = [];
  for (let head = 0; head < tail; ++head) {
    const at = queue[head];
    if (written[at] === 0) {
      left.push(at);
    }
    const c = at % columns;
    if (c > 0) {
      visit(at - 1);
    }
    if (c < columns - 1) {
      visit(at + 1);
    }
    if (at >= columns) {
      visit(at - columns);
    }
    if (at + columns < rows * columns) {
      visit(at + columns);
    }
  }
  return left;
}

// The fill at one step, replayed from the record: the position just
// popped (null at step 0), whether it was written, the positions pending
// on the stack, oldest first, and the pixels written so far. A replayer
// made once per record stands at the last step, where the stack is empty
// and every write is done; it goes forward from where it last stood, and
// back by starting again, so that playing costs each entry once.
export function openReplayer(record, figures, columns) {
  const { events } = record;
  const stack = new Int32Array(4 * STACK_BOUND + 8);
  const written = new Uint8Array(figures.written.length);
  const entries = events.length / 3;
  const lastPop = figures.popped > 0 ? figures.stepEnd[figures.popped - 1] : -1;
  let level = 0;
  let at = entries; // entries replayed
  let step = figures.popped;
  let poppedAt = lastPop < 0 ? null : { x: events[3 * lastPop + 1], y: events[3 * lastPop + 2] };
  // The last pop found its pixel of another colour: its neighbours' pushes
  // would have followed it, and the stack is empty after it.
  let poppedWritten = false;
  written.set(figures.written);

  function reset() {
    level = 0;
    at = 0;
    step = 0;
    poppedAt = null;
    poppedWritten = false;
    written.fill(0);
  }

  function apply(i) {
    const kind = events[3 * i];
    const x = events[3 * i + 1];
    const y = events[3 * i + 2];
    if (kind === PUSHED) {
      stack[2 * level] = x;
      stack[2 * level + 1] = y;
      level += 1;
    } else if (kind === POPPED) {
      level -= 1;
      poppedAt = { x, y };
      poppedWritten = false;
    } else if (kind === WRITTEN) {
      written[x * columns + y] = 1;
      poppedWritten = true;
    }
  }

  return {
    // Brings the replay to step `target` and gives its state.
    seek(target) {
      if (target < step) {
        reset();
      }
      const end = figures.stepEnd[target];
      for (; at < end; ++at) {
        apply(at);
      }
      step = target;
      return { step, popped: poppedAt, poppedWritten, pending: stack.subarray(0, 2 * level), written };
    },
  };
}
