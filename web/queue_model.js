// A model of the program's fill with its work stack replaced by a
// first-in, first-out queue of the same bound, run by the page on the
// image as it was before the program's fill: what a learner compares the
// program's stack with. It is the page's own code, not the program's, so
// the page labels it a model. Everything but the order of the pops is the
// fill of src/img_stck.cpp: the start is pushed, each pop whose pixel is
// of the old colour and inside the image is written and pushes its
// neighbours left, right, up, down in that order, and a refused push ends
// that pixel's pushes, counted as one warning. The first neighbour's push
// is not checked there: the pop has just freed a place for it, in a queue
// as on a stack.
//
// The queue's contents are a window of the list of its pushes, since it
// gives them back in the order they came: after step k, pops 1 to k have
// taken the first k pushes, so what is pending is pushes k up to the
// number of pushes made by then. The model keeps that list and that
// number a step, and so shows its frontier at any step at no cost.

import { STACK_BOUND, unreachedOf } from './record.js';

// The model of the fill of `rows` by `columns` pixels `before` (as the
// picture holds them, row after row) from row x, column y, recolouring
// oldColour with newColour, in a queue of at most `bound` entries.
// `run(pops)` goes on for at most that many pops and answers whether the
// fill is over; `result()` then gives it.
export function openQueueModel({ rows, columns, before, x, y, oldColour, newColour, bound = STACK_BOUND }) {
  const area = rows * columns;
  // Each written pixel pushes at most four, after the start: so many
  // pushes at most, and pops.
  const most = 4 * area + 1;
  const image = Int32Array.from(before);
  const pushes = new Int32Array(2 * most);
  const pops = new Int32Array(2 * most);
  const tailAt = new Int32Array(most + 1);
  const poppedWritten = new Uint8Array(most + 1);
  // The step that wrote each pixel; 0, never written.
  const writeStep = new Int32Array(area);
  const refusals = [];
  let head = 0;
  let tail = 0;
  let deepest = 0;
  let changed = 0;

  const inside = (px, py) => px >= 0 && px < rows && py >= 0 && py < columns;
  // read_pixel answers -1 outside the image.
  const read = (px, py) => (inside(px, py) ? image[px * columns + py] : -1);
  const push = (px, py) => {
    if (tail - head === bound) {
      return false;
    }
    pushes[2 * tail] = px;
    pushes[2 * tail + 1] = py;
    tail += 1;
    deepest = Math.max(deepest, tail - head);
    return true;
  };

  if (newColour !== oldColour) {
    push(x, y);
  }
  tailAt[0] = tail;

  function run(budget) {
    for (let left = budget; left > 0 && head < tail; --left) {
      const px = pushes[2 * head];
      const py = pushes[2 * head + 1];
      pops[2 * head] = px;
      pops[2 * head + 1] = py;
      head += 1;
      const step = head;
      // Outside the image nothing is written, whatever read answered.
      if (read(px, py) === oldColour && inside(px, py)) {
        image[px * columns + py] = newColour;
        writeStep[px * columns + py] = step;
        poppedWritten[step] = 1;
        changed += 1;
        push(px, py - 1);
        if (!push(px, py + 1) || !push(px - 1, py) || !push(px + 1, py)) {
          refusals.push(step);
        }
      }
      tailAt[step] = tail;
    }
    return head === tail;
  }

  function result() {
    const popped = head;
    const depth = new Int32Array(popped + 1);
    for (let step = 0; step <= popped; ++step) {
      depth[step] = tailAt[step] - step;
    }
    const written = new Uint8Array(area);
    for (let i = 0; i < area; ++i) {
      written[i] = writeStep[i] > 0 ? 1 : 0;
    }
    return {
      popped, deepest, changed, refused: refusals.length, refusals, depth, written, writeStep,
      unreached: unreachedOf({ x, y, oldColour }, rows, columns, before, written),
      pops: pops.subarray(0, 2 * popped), pushes: pushes.subarray(0, 2 * tail), tailAt: tailAt.subarray(0, popped + 1),
      poppedWritten: poppedWritten.subarray(0, popped + 1),
    };
  }

  return { run, result };
}

// The model's whole run at once.
export function queueModelOf(input) {
  const model = openQueueModel(input);
  model.run(Infinity);
  return model.result();
}

// The model's run in slices of some `sliceMs` milliseconds (2000 pops at
// least), each in a task of its own, so that the page goes on answering
// while it runs.
// The result is summed up in a task of its own too. Each of these tasks
// is measured as quarzel:queue-task, for the page's benchmark
// (bench/queue_bench.mjs).
export async function computeQueueModel(input, sliceMs = 8) {
  const model = openQueueModel(input);
  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
  let done = false;
  while (!done) {
    const started = performance.now();
    done = model.run(2000);
    while (!done && performance.now() - started < sliceMs) {
      done = model.run(2000);
    }
    performance.measure('quarzel:queue-task', { start: started });
    await nextTask();
  }
  const started = performance.now();
  const result = model.result();
  performance.measure('quarzel:queue-task', { start: started });
  return result;
}

// The model at one step, in the shape of record.js's replayer: the
// position just popped (null at step 0), whether it was written, the
// positions pending in the queue, oldest (next to be popped) first, and
// the pixels written so far.
export function openQueueReplayer(model) {
  const written = new Uint8Array(model.written.length);
  return {
    seek(target) {
      for (let i = 0; i < written.length; ++i) {
        written[i] = model.writeStep[i] > 0 && model.writeStep[i] <= target ? 1 : 0;
      }
      return {
        step: target,
        popped: target === 0 ? null : { x: model.pops[2 * target - 2], y: model.pops[2 * target - 1] },
        poppedWritten: model.poppedWritten[target] === 1,
        pending: model.pushes.subarray(2 * target, 2 * model.tailAt[target]),
        written,
      };
    },
  };
}
