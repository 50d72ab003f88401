#!/usr/bin/env node
// The queue model of the page (web/queue_model.js), in Node alone: the
// figures it gives for images of one colour filled from their corner,
// which the page states; the order of its pops, first in, first out,
// after the pushes in the program's order; a refused push ending that
// pixel's pushes, on a queue made small enough to fill; the pixels it
// leaves unreached; its run in slices giving what its run at once gives;
// and its replayer's frontier at a step.
//
//   queue_model_test.mjs

import { computeQueueModel, openQueueReplayer, queueModelOf } from '../queue_model.js';

let failed = 0;
function same(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) {
    failed += 1;
    console.log(`FAILED: ${what}\n  expected ${e.slice(0, 2000)}\n  actual   ${a.slice(0, 2000)}`);
  } else {
    console.log(`ok: ${what}`);
  }
}

function image(text) {
  const lines = text.trim().split('\n');
  return { rows: lines.length, columns: lines[0].length, before: Int32Array.from([...lines.join('')].map(Number)) };
}

function uniform(side) {
  return { rows: side, columns: side, before: new Int32Array(side * side) };
}

const figures = (model) => ({
  popped: model.popped, deepest: model.deepest, refused: model.refused, changed: model.changed,
  unreached: model.unreached.length,
});

// The figures the page gives, for the one-colour images of the stack's.
for (const [side, expected] of [
  [10, { popped: 401, deepest: 40, refused: 0, changed: 100, unreached: 0 }],
  [63, { popped: 15877, deepest: 252, refused: 0, changed: 3969, unreached: 0 }],
  [64, { popped: 16385, deepest: 256, refused: 0, changed: 4096, unreached: 0 }],
  [100, { popped: 40001, deepest: 400, refused: 0, changed: 10000, unreached: 0 }],
]) {
  const model = queueModelOf({ ...uniform(side), x: 0, y: 0, oldColour: 0, newColour: 5 });
  same(figures(model), expected, `${side} x ${side} of one colour from (0,0)`);
  same(model.depth.length, model.popped + 1, `${side} x ${side}: a depth a step`);
  same(Math.max(...model.depth), model.deepest, `${side} x ${side}: the deepest of the curve`);
  same([model.depth[0], model.depth[model.popped]], [1, 0], `${side} x ${side}: the curve starts at 1, ends at 0`);
}

{
  // (0,0) pushes left, right, up, down; the queue gives them back in
  // that order, where the stack gives the last first.
  const model = queueModelOf({ ...uniform(3), x: 0, y: 0, oldColour: 0, newColour: 5 });
  const pops = [];
  for (let i = 0; i < 6; ++i) {
    pops.push(`${model.pops[2 * i]},${model.pops[2 * i + 1]}`);
  }
  same(pops, ['0,0', '0,-1', '0,1', '-1,0', '1,0', '0,0'], 'the first pops of 3 x 3 from (0,0)');
  same([...model.poppedWritten.subarray(0, 7)], [0, 1, 0, 1, 0, 1, 0], 'which of them were written');
}

// A queue of two: each refused push ends that pixel's pushes, and is
// one warning.
const small = (text, x, y, bound) => queueModelOf({ ...image(text), x, y, oldColour: 0, newColour: 5, bound });
{
  const model = small('000', 0, 1, 2);
  same(figures(model), { popped: 5, deepest: 2, refused: 3, changed: 3, unreached: 0 }, 'a queue of two, 1 x 3 from (0,1)');
  same(model.refusals, [1, 2, 3], 'the steps of its refusals');
  // (0,1) pushed (0,0) and (0,2); (-1,1) was refused and (1,1) never tried.
  same([...openQueueReplayer(model).seek(1).pending], [0, 0, 0, 2], 'the queue after the first pop');
}
{
  const model = small('000', 0, 0, 1);
  same(figures(model), { popped: 2, deepest: 1, refused: 1, changed: 1, unreached: 2 }, 'a queue of one, 1 x 3 from (0,0)');
  same(model.unreached, [1, 2], 'the pixels it never reached');
}
{
  // A pixel of another colour is popped and skipped, and so is the start
  // pushed again by its neighbour.
  const model = small('010', 0, 0, 10000);
  same(figures(model), { popped: 5, deepest: 4, refused: 0, changed: 1, unreached: 0 }, '1 x 3 of two colours from (0,0)');
  same([...model.written], [1, 0, 0], 'only the start is written');
}
same(queueModelOf({ ...uniform(2), x: 0, y: 0, oldColour: 0, newColour: 0 }).popped, 0, 'the same colour: nothing pushed');

{
  const input = { ...uniform(100), x: 0, y: 0, oldColour: 0, newColour: 5 };
  const whole = queueModelOf(input);
  const sliced = await computeQueueModel(input, 0);
  same(figures(sliced), figures(whole), 'in slices, the same figures');
  same([...sliced.depth], [...whole.depth], 'in slices, the same curve');
  same([...sliced.writeStep], [...whole.writeStep], 'in slices, the same writes');
}

{
  const model = queueModelOf({ ...uniform(10), x: 0, y: 0, oldColour: 0, newColour: 5 });
  const replayer = openQueueReplayer(model);
  const first = replayer.seek(1);
  same({ popped: first.popped, written: first.poppedWritten, pending: [...first.pending] },
    { popped: { x: 0, y: 0 }, written: true, pending: [0, -1, 0, 1, -1, 0, 1, 0] }, 'step 1: the start popped');
  const second = replayer.seek(2);
  same({ popped: second.popped, written: second.poppedWritten, pending: second.pending.length / 2 },
    { popped: { x: 0, y: -1 }, written: false, pending: 3 }, 'step 2: outside the image, skipped');
  // Back again: the frontier and the writes of the earlier step.
  const again = replayer.seek(1);
  same([again.pending.length / 2, again.written.reduce((sum, w) => sum + w, 0)], [4, 1], 'back to step 1');
  const end = replayer.seek(model.popped);
  same([end.pending.length, end.written.reduce((sum, w) => sum + w, 0)], [0, 100], 'the end');
  same(replayer.seek(0).popped, null, 'step 0: nothing popped');
}

console.log(failed === 0 ? 'all passed' : `${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
