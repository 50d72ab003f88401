// The plot of the work stack's depth over a fill's pops: the depth at
// each step as a line, the stack's bound of 10000 as a dashed line, a
// tick at the top for each refused push, and the replay's step as a
// cursor; and the same in words, for those who cannot see it. A fill that
// stays far below the bound is plotted to its own depth, so that its
// course shows, with the bound's line at the top marked as beyond it.
// A model's depth (queue_model.js's) may be drawn beside the stack's, in
// a colour of its own that a legend under the plot names, over the same
// axis of pops.

import { STACK_BOUND } from './record.js';

const HEIGHT = 160;
const MARGIN = { left: 44, right: 8, top: 14, bottom: 20 };
// Under the plot, the legend's row when there is a model.
const LEGEND = 14;
export const STACK_INK = '#332288';
export const MODEL_INK = '#117733';

// The plot without its cursor, drawn once for each fill and width.
let drawn = { figures: null, model: null, width: 0, ratio: 0, image: null };

// Each plot's width as laid out, as a ResizeObserver last gave it after
// the browser's own layout: read at each draw, it had the browser lay
// the page out in the middle of the replay's drawing, some milliseconds
// each time. Read from the layout once, at a canvas's first draw.
const widths = new WeakMap();
const observer = new ResizeObserver((entries) => {
  for (const entry of entries) {
    widths.set(entry.target, entry.contentRect.width);
  }
});
function widthOf(canvas) {
  if (!widths.has(canvas)) {
    widths.set(canvas, canvas.clientWidth);
    observer.observe(canvas);
  }
  return widths.get(canvas);
}

// The steps the axis of pops spans, and the bottom of the plot.
const stepsOf = (figures, model) => Math.max(1, figures.depth.length - 1, model === null ? 0 : model.depth.length - 1);
const bottomOf = (model) => HEIGHT - MARGIN.bottom - (model === null ? 0 : LEGEND);

// Draws the plot of `figures` on the canvas at `step`, as wide as the
// canvas is laid out: the plot itself from the copy drawn for this fill,
// and the cursor anew, so that a step costs little more than a copy.
// With `model`, the model's depth too; the cursor's step is the model's
// when `onModel`.
export function drawDepthPlot(canvas, figures, step, model = null, onModel = false) {
  const width = Math.max(200, Math.floor(widthOf(canvas) || 320));
  const ratio = window.devicePixelRatio || 1;
  if (canvas.width !== width * ratio || canvas.height !== HEIGHT * ratio) {
    canvas.width = width * ratio;
    canvas.height = HEIGHT * ratio;
  }
  if (drawn.figures !== figures || drawn.model !== model || drawn.width !== width || drawn.ratio !== ratio) {
    const image = document.createElement('canvas');
    image.width = width * ratio;
    image.height = HEIGHT * ratio;
    drawPlot(image.getContext('2d'), figures, model, width, ratio);
    drawn = { figures, model, width, ratio, image };
  }
  const context = canvas.getContext('2d');
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.drawImage(drawn.image, 0, 0);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const plotWidth = width - MARGIN.left - MARGIN.right;
  const steps = stepsOf(figures, model);
  const x = MARGIN.left + (Math.min(step, (onModel ? model : figures).depth.length - 1) / steps) * plotWidth;
  context.strokeStyle = '#000000';
  context.lineWidth = 2;
  context.beginPath();
  context.moveTo(x, MARGIN.top);
  context.lineTo(x, bottomOf(model));
  context.stroke();
}

// The depth: per column of the plot, from the least to the most of the
// steps it covers, so that forty thousand steps draw as a few hundred
// lines and no peak is lost.
function drawDepth(context, depth, steps, plotWidth, yOf) {
  context.beginPath();
  const columns = Math.max(1, Math.floor(plotWidth));
  const last = depth.length - 1;
  for (let column = 0; column <= columns; ++column) {
    const first = Math.floor((column / (columns + 1)) * (steps + 1));
    const end = Math.max(first, Math.floor(((column + 1) / (columns + 1)) * (steps + 1)) - 1);
    let least = Infinity;
    let most = -Infinity;
    for (let s = first; s <= Math.min(end, last); ++s) {
      least = Math.min(least, depth[s]);
      most = Math.max(most, depth[s]);
    }
    if (least === Infinity) {
      continue;
    }
    const x = MARGIN.left + (column / columns) * plotWidth;
    if (column === 0) {
      context.moveTo(x, yOf(most));
    } else {
      context.lineTo(x, yOf(most));
    }
    context.lineTo(x, yOf(least));
  }
  context.stroke();
}

function drawPlot(context, figures, model, width, ratio) {
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  const plotWidth = width - MARGIN.left - MARGIN.right;
  const bottom = bottomOf(model);
  const plotHeight = bottom - MARGIN.top;
  const steps = stepsOf(figures, model);
  const xOf = (s) => MARGIN.left + (s / steps) * plotWidth;
  const deepest = Math.max(figures.deepest, model === null ? 0 : model.deepest);
  const scale = deepest * 2 < STACK_BOUND ? Math.max(1, deepest) * 1.1 : STACK_BOUND;
  const yOf = (d) => MARGIN.top + plotHeight - (Math.min(d, scale) / scale) * plotHeight;

  // The whole canvas, margins too, on white: its figures are drawn in a
  // dark ink that the dark scheme's page behind them would swallow.
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, HEIGHT);
  context.strokeStyle = '#444444';
  context.lineWidth = 1;
  context.strokeRect(MARGIN.left + 0.5, MARGIN.top + 0.5, plotWidth - 1, plotHeight - 1);

  context.fillStyle = '#111111';
  context.font = '11px system-ui, sans-serif';
  context.textAlign = 'right';
  context.textBaseline = 'middle';
  if (scale === STACK_BOUND) {
    context.fillText(String(STACK_BOUND), MARGIN.left - 4, yOf(STACK_BOUND));
  } else {
    context.fillText(String(deepest), MARGIN.left - 4, yOf(deepest));
    context.textAlign = 'left';
    context.fillText(`the bound, ${STACK_BOUND}, is far above`, MARGIN.left + 4, MARGIN.top + 10);
    context.textAlign = 'right';
  }
  context.fillText('0', MARGIN.left - 4, yOf(0));
  context.textAlign = 'left';
  context.textBaseline = 'top';
  const pops = Math.max(figures.popped, model === null ? 0 : model.popped);
  context.fillText(`pops: 0 to ${pops}`, MARGIN.left, bottom + 4);
  if (model !== null) {
    // The legend: a stroke of each ink and its name.
    const row = bottom + 4 + LEGEND + 7;
    let at = MARGIN.left;
    context.textBaseline = 'middle';
    for (const [ink, name] of [[STACK_INK, 'the program\'s stack'], [MODEL_INK, 'the queue model']]) {
      context.strokeStyle = ink;
      context.lineWidth = 3;
      context.beginPath();
      context.moveTo(at, row);
      context.lineTo(at + 16, row);
      context.stroke();
      context.fillText(name, at + 20, row);
      at += 20 + context.measureText(name).width + 14;
    }
  }

  // The bound, dashed.
  context.save();
  context.setLineDash([6, 4]);
  context.strokeStyle = '#882255';
  context.beginPath();
  context.moveTo(MARGIN.left, yOf(STACK_BOUND) + 0.5);
  context.lineTo(MARGIN.left + plotWidth, yOf(STACK_BOUND) + 0.5);
  context.stroke();
  context.restore();

  context.strokeStyle = STACK_INK;
  context.lineWidth = 1.5;
  drawDepth(context, figures.depth, steps, plotWidth, yOf);
  if (model !== null) {
    context.strokeStyle = MODEL_INK;
    context.lineWidth = 2;
    drawDepth(context, model.depth, steps, plotWidth, yOf);
  }

  // A tick above the bound for each refused push.
  context.strokeStyle = '#cc3311';
  context.lineWidth = 1;
  context.beginPath();
  for (const s of figures.refusals) {
    const x = Math.round(xOf(s)) + 0.5;
    context.moveTo(x, 1);
    context.lineTo(x, MARGIN.top - 3);
  }
  context.stroke();
}

// The plot in words.
export function describeDepthPlot(figures) {
  const { popped, deepest, depth, refusals } = figures;
  const peakStep = depth.indexOf(deepest);
  let text = `The stack's depth over the fill's ${popped} pops: it rose to ${deepest} at pop ${peakStep}`;
  if (refusals.length === 0) {
    text += `, below the bound of ${STACK_BOUND}, and no push was refused.`;
  } else {
    const full = depth.reduce((count, d) => count + (d === STACK_BOUND ? 1 : 0), 0);
    text += `, the bound of ${STACK_BOUND}, and stood there after ${full} of the pops; `;
    text += `${refusals.length} pushes were refused, the first at pop ${refusals[0]}, `;
    text += `the last at pop ${refusals[refusals.length - 1]}.`;
  }
  return `${text} It ended at 0 after pop ${popped}.`;
}
