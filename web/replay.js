// The replay of the last fill: its figures in words, and Play, Pause,
// Step (one pop), Step back, a speed and a position, which show each step
// of the program's own fill on a canvas of marks laid over the picture
// (the cell just popped, the positions pending on the stack, the pixels
// not yet written in their old colour and digit, the pixels of the region
// the fill never reached, the start, and on demand the order of writing)
// and on the plot of the stack's depth; beside them the work stack as a
// list (stack_list.js) and the program's fill with the step's line marked
// (fill_code.js). The keys move the replay from any of its controls but
// the speed's. The step is told in words (step_words.js) under the
// controls at every frame, and in a live region at once when stepping
// but at most once a second while playing, so that a screen reader is
// not flooded.
// Once the page's queue model of the same fill is given (showModel), the
// plot draws its depth too, and the replay can replay the model in place
// of the program's fill (viewModel): its marks, steps and words, the
// model's queue in the list, front first, and the program's code greyed,
// since the model is not the program. While the exercise is on
// (exercising), the list does not say which entry is popped next.

import { drawDepthPlot, describeDepthPlot } from './depth_plot.js';
import { openFillCode } from './fill_code.js';
import { COLOURS, cellClass, textOn } from './palette.js';
import { layOver } from './picture.js';
import { openReplayer, summingUp } from './record.js';
import { openStackList } from './stack_list.js';
import { costInWords, modelStepInWords, stepInWords, writesOf } from './step_words.js';

// Pops a second, for the speed control.
const SPEEDS = [1, 3, 10, 30, 100, 300, 1000, 3000, 10000];
const DEFAULT_SPEED = 4;
const SPOKEN_EVERY_MS = 1000;
// The order of writing as a shade: red, green and blue from the first
// pixel written, a pale blue, to the last, a deep one.
const SHADES = [[0xde, 0x08], [0xeb, 0x30], [0xf7, 0x6b]];

// The order in which the pixels were written (1 for the first, 0 for
// never), from the step that wrote each, one pixel at most a step.
function orderOfWrites(writeStep) {
  const written = [];
  for (let i = 0; i < writeStep.length; ++i) {
    if (writeStep[i] > 0) {
      written.push(i);
    }
  }
  written.sort((a, b) => writeStep[a] - writeStep[b]);
  const order = new Int32Array(writeStep.length);
  written.forEach((pixel, rank) => {
    order[pixel] = rank + 1;
  });
  return order;
}

function colourOf(value) {
  const kind = cellClass(value);
  return kind === 'blank' || kind === 'slash' ? '#ffffff' : kind === 'other' ? '#000000' : COLOURS[value];
}

// A pattern of one red cross a cell of the given side.
function crossTile(context, size) {
  const tile = document.createElement('canvas');
  const side = Math.max(2, Math.round(size));
  tile.width = side;
  tile.height = side;
  const pen = tile.getContext('2d');
  pen.lineWidth = Math.max(1, side / 8);
  pen.strokeStyle = '#cc3311';
  pen.beginPath();
  pen.moveTo(side * 0.2, side * 0.2);
  pen.lineTo(side * 0.8, side * 0.8);
  pen.moveTo(side * 0.8, side * 0.2);
  pen.lineTo(side * 0.2, side * 0.8);
  pen.stroke();
  const pattern = context.createPattern(tile, 'repeat');
  pattern.setTransform(new DOMMatrix().scale(size / side));
  return pattern;
}

// onFill({ shown, record, figures }) is told of each fill once it can be
// replayed, and onFill(null) when the replay holds none; onStep(step) of
// each step drawn.
export function openReplay(picture, byId, { onFill = () => {}, onStep = () => {} } = {}) {
  const overlay = document.createElement('canvas');
  overlay.id = 'replay-marks';
  overlay.setAttribute('aria-hidden', 'true');
  picture.after(overlay);
  const section = byId('replay');
  const figuresText = byId('fill-figures');
  const state = byId('replay-state');
  const spoken = byId('replay-spoken');
  const controls = byId('replay-controls');
  const orderShown = byId('replay-order');
  const play = byId('replay-play');
  const pause = byId('replay-pause');
  const back = byId('replay-back');
  const forward = byId('replay-step');
  const speed = byId('replay-speed');
  const speedText = byId('replay-speed-text');
  const position = byId('replay-position');
  const plot = byId('depth-plot');
  const plotText = byId('depth-plot-text');
  const stackTitle = byId('stack-title');
  const stackPart = byId('work-stack');
  const codePart = byId('fill-code-part');
  const codeNote = byId('fill-code-note');
  const legendPending = byId('legend-pending');

  // { record, figures, replayer, rows, columns, step, resting, writes, model, onModel }: model, once given,
  // is the queue model's { figures, replayer }; onModel, whether the replay shows it.
  let current = null;
  let exercising = false;
  let playing = false;
  let frame = 0;
  let carried = 0;
  let lastTime = 0;
  let lastSpoken = 0;
  // The tile of the unreached cells' crosses, made for cells of `size`
  // and kept for the next drawing: a canvas a frame cost the replay's
  // playing a millisecond or more.
  let crosses = null;
  const stackList = openStackList(byId('stack-list'), byId('stack-size'), byId('stack-rest'), {
    // Not while drawing: the list it draws may move its focus, and the
    // drawing under way rings the entry focused then.
    onRing: () => current !== null && !drawing && draw(false),
  });
  const fillCode = openFillCode(byId('fill-code'));

  speed.min = '0';
  speed.max = String(SPEEDS.length - 1);
  speed.value = String(DEFAULT_SPEED);
  const pace = () => SPEEDS[Number(speed.value)];
  function showSpeed() {
    speedText.textContent = `${pace()} pops a second`;
    speed.setAttribute('aria-valuetext', speedText.textContent);
  }
  showSpeed();

  function enable(on) {
    for (const control of [play, pause, back, forward, position]) {
      control.disabled = !on;
    }
  }

  // Step back and Step only where they move. The focus on one that stops
  // goes to Play, which starts again, or to Step.
  function enableSteps() {
    const { step } = current;
    const { figures } = viewed();
    for (const [control, stops, next] of [[back, step <= 0, forward], [forward, step >= figures.popped, play]]) {
      if (stops && document.activeElement === control) {
        control.disabled = true;
        (next.hidden ? pause : next).focus();
      }
      control.disabled = stops;
    }
  }

  // The fill the replay shows: the program's, or the model's.
  const viewed = () => (current.onModel && current.model !== null ? current.model : current);

  const words = (at) => (viewed() === current ? stepInWords(current, at) : modelStepInWords(current, viewed(), at));

  // What the list, the code and the legend say they show: the program's
  // stack and code, or the model's queue with the code greyed.
  function showWhose() {
    const onModel = current !== null && viewed() !== current;
    stackTitle.textContent = onModel ? 'The queue model\'s queue' : 'The work stack';
    stackPart.dataset.model = String(onModel);
    codePart.dataset.model = String(onModel);
    codeNote.hidden = !onModel;
    legendPending.textContent = onModel ? 'pending in the queue model\'s queue' : 'pending on the stack';
  }

  // The order of writing of the fill shown, and its figures.
  const orderViewed = () => (viewed() === current ? { figures: current.figures, order: current.writes.order }
    : { figures: current.model.figures, order: current.model.order });

  // The order of writing, on the pixels written so far: as numbers in a
  // cell big enough to hold them, else as a shade of one blue, light for
  // the first and dark for the last, one canvas pixel a cell scaled up.
  // The numbers go on a cell of the new colour without its digit, and
  // are written last (orderNumbers), over the marks, each in a rim of the
  // cell's colour, so that a pending position's dot leaves them legible.
  function drawOrder(context, at, size, ratio) {
    const { record, rows, columns } = current;
    const { figures, order } = orderViewed();
    if (size / ratio >= 16) {
      const cells = new Path2D();
      for (let i = 0; i < order.length; ++i) {
        if (at.written[i] === 1) {
          cells.rect((i % columns) * size, Math.floor(i / columns) * size, size, size);
        }
      }
      context.fillStyle = colourOf(record.newColour);
      context.fill(cells);
      return;
    }
    const image = new ImageData(Math.max(1, columns), Math.max(1, rows));
    const shades = new Uint32Array(image.data.buffer);
    const last = Math.max(1, figures.changed - 1);
    for (let i = 0; i < order.length; ++i) {
      if (at.written[i] === 1) {
        const t = (order[i] - 1) / last;
        const [red, green, blue] = SHADES.map(([from, to]) => Math.round(from + (to - from) * t));
        shades[i] = ((255 << 24) | (blue << 16) | (green << 8) | red) >>> 0;
      }
    }
    const base = document.createElement('canvas');
    base.width = image.width;
    base.height = image.height;
    base.getContext('2d').putImageData(image, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(base, 0, 0, columns * size, rows * size);
  }

  function orderNumbers(context, at, size, ratio) {
    const { record, columns } = current;
    const { order } = orderViewed();
    if (size / ratio < 16) {
      return;
    }
    context.font = `bold ${Math.floor(size * 0.5)}px ui-monospace, monospace`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    context.lineJoin = 'round';
    context.lineWidth = Math.max(2, size * 0.14);
    context.strokeStyle = colourOf(record.newColour);
    context.fillStyle = textOn(record.newColour);
    for (let i = 0; i < order.length; ++i) {
      if (at.written[i] === 1) {
        const text = String(order[i]);
        const fit = Math.min(1, (size * 0.86) / context.measureText(text).width);
        context.save();
        context.translate((i % columns) * size + size / 2, Math.floor(i / columns) * size + size / 2);
        context.scale(fit, fit);
        context.strokeText(text, 0, 0);
        context.fillText(text, 0, 0);
        context.restore();
      }
    }
  }

  // A ring of ink round the cell at row x, column y: white, and within
  // it the given ink.
  function ring(context, x, y, size, width, ink, round = false) {
    const path = new Path2D();
    if (round) {
      path.arc((y + 0.5) * size, (x + 0.5) * size, size / 2 - width / 2, 0, 2 * Math.PI);
    } else {
      path.rect(y * size + width / 2, x * size + width / 2, size - width, size - width);
    }
    context.lineWidth = width;
    context.strokeStyle = '#ffffff';
    context.stroke(path);
    context.lineWidth = width / 2;
    context.strokeStyle = ink;
    context.stroke(path);
  }

  let drawing = false;
  function draw(speak) {
    drawing = true;
    drawMarks(speak);
    drawing = false;
  }

  function drawMarks(speak) {
    const { rows, columns, step, record } = current;
    const { figures, replayer } = viewed();
    const at = replayer.seek(step);
    // Over the picture's cells, so that a mark's cell is the picture's to
    // the pixel.
    const ratio = layOver(overlay, picture);
    const context = overlay.getContext('2d');
    const size = overlay.width / Math.max(1, columns);

    // The pixels not written yet, in the colour they had.
    const unwritten = new Path2D();
    for (let i = 0; i < figures.written.length; ++i) {
      if (figures.written[i] === 1 && at.written[i] === 0) {
        unwritten.rect((i % columns) * size, Math.floor(i / columns) * size, size, size);
      }
    }
    context.fillStyle = colourOf(record.oldColour);
    context.fill(unwritten);
    // With their digit, as the picture draws it where a cell holds one.
    if (size / ratio >= 16 && record.oldColour >= 0 && record.oldColour <= 9) {
      context.font = `${Math.floor((size / ratio) * 0.55) * ratio}px ui-monospace, monospace`;
      context.textAlign = 'center';
      context.textBaseline = 'middle';
      context.fillStyle = textOn(record.oldColour);
      for (let i = 0; i < figures.written.length; ++i) {
        if (figures.written[i] === 1 && at.written[i] === 0) {
          context.fillText(String(record.oldColour), (i % columns) * size + size / 2,
            Math.floor(i / columns) * size + size / 2 + ratio);
        }
      }
    }
    if (orderShown.checked) {
      drawOrder(context, at, size, ratio);
    }

    // Never reached: a cross in each, as the cells of one path filled with
    // a tile of one cross, which costs far less than thousands of strokes.
    if (figures.unreached.length > 0) {
      const cells = new Path2D();
      for (const i of figures.unreached) {
        cells.rect((i % columns) * size, Math.floor(i / columns) * size, size, size);
      }
      if (crosses?.size !== size) {
        crosses = { size, tile: crossTile(context, size) };
      }
      context.fillStyle = crosses.tile;
      context.fill(cells);
    }

    // Pending: a dot a position inside the image, one dot however often
    // it is on the stack.
    const dots = new Path2D();
    const seen = new Uint8Array(rows * columns);
    for (let p = 0; p < at.pending.length; p += 2) {
      const x = at.pending[p];
      const y = at.pending[p + 1];
      if (x >= 0 && x < rows && y >= 0 && y < columns && seen[x * columns + y] === 0) {
        seen[x * columns + y] = 1;
        const cx = (y + 0.5) * size;
        const cy = (x + 0.5) * size;
        dots.moveTo(cx + size * 0.22, cy);
        dots.arc(cx, cy, size * 0.22, 0, 2 * Math.PI);
      }
    }
    context.fillStyle = '#000000';
    context.fill(dots);
    context.lineWidth = Math.max(1, size / 16);
    context.strokeStyle = '#ffffff';
    context.stroke(dots);

    // Just popped: a thick frame, black within white. Not while the
    // replay rests at the end it opens at, where the fill is over: a
    // frame on the last cell popped would read as the fill's start.
    if (!current.resting && at.popped !== null && at.popped.x >= 0 && at.popped.x < rows && at.popped.y >= 0 && at.popped.y < columns) {
      ring(context, at.popped.x, at.popped.y, size, Math.max(2, size / 5), '#000000');
    }
    // The start, at every step and after the fill, where the picture's
    // own ring of it is gone once the fill's image is shown: a ring of
    // one ink as the picture's, on the colour the start has now.
    if (record.x >= 0 && record.x < rows && record.y >= 0 && record.y < columns) {
      const width = Math.max(ratio, Math.floor(size / 8));
      context.lineWidth = width;
      context.strokeStyle = textOn(at.written[record.x * columns + record.y] === 1 ? record.newColour : record.oldColour);
      context.strokeRect(record.y * size + width / 2, record.x * size + width / 2, size - width, size - width);
    }
    if (orderShown.checked) {
      orderNumbers(context, at, size, ratio);
    }
    showWhose();
    stackList.show(at.pending, rows, columns, { queue: viewed() !== current, nextMarked: !exercising });
    const ringed = stackList.ringed();
    if (ringed !== null) {
      ring(context, ringed.x, ringed.y, size, Math.max(3, size / 4), '#1a5fb4', true);
    }
    fillCode.show(viewed() === current ? current : null);
    enableSteps();

    drawDepthPlot(plot, current.figures, step, current.model?.figures ?? null, viewed() !== current);
    position.max = String(figures.popped);
    position.value = String(step);
    position.setAttribute('aria-valuetext', `pop ${step} of ${figures.popped}`);
    const text = words(at);
    state.textContent = text;
    const now = performance.now();
    if (speak || now - lastSpoken >= SPOKEN_EVERY_MS) {
      spoken.textContent = text;
      lastSpoken = now;
    }
    section.dataset.step = String(step);
    section.dataset.pending = String(at.pending.length / 2);
    section.dataset.written = String(at.written.reduce((sum, w) => sum + w, 0));
    section.dataset.popped = at.popped === null ? '' : `${at.popped.x},${at.popped.y}`;
    onStep(step);
  }

  function stop() {
    playing = false;
    cancelAnimationFrame(frame);
    play.hidden = false;
    pause.hidden = true;
  }

  function goTo(step, speak = true) {
    current.resting = false;
    current.step = Math.max(0, Math.min(viewed().figures.popped, step));
    draw(speak);
  }

  function tick(time) {
    if (!playing) {
      return;
    }
    carried += ((time - lastTime) / 1000) * pace();
    lastTime = time;
    const whole = Math.floor(carried);
    carried -= whole;
    if (whole > 0) {
      goTo(current.step + whole, false);
    }
    if (current.step >= viewed().figures.popped) {
      const focused = document.activeElement === pause;
      stop();
      spoken.textContent = words(viewed().replayer.seek(current.step));
      if (focused) {
        play.focus();
      }
      return;
    }
    frame = requestAnimationFrame(tick);
  }

  play.addEventListener('click', () => {
    if (current === null) {
      return;
    }
    if (current.step >= viewed().figures.popped) {
      goTo(0, false);
    }
    playing = true;
    play.hidden = true;
    pause.hidden = false;
    pause.focus();
    carried = 0;
    lastTime = performance.now();
    frame = requestAnimationFrame(tick);
  });
  pause.addEventListener('click', () => {
    stop();
    if (current === null) {
      return;
    }
    play.focus();
    draw(true);
  });
  forward.addEventListener('click', () => {
    stop();
    if (current === null) {
      return;
    }
    goTo(current.step + 1);
  });
  back.addEventListener('click', () => {
    stop();
    if (current === null) {
      return;
    }
    goTo(current.step - 1);
  });
  position.addEventListener('input', () => {
    stop();
    if (current === null) {
      return;
    }
    goTo(Number(position.value));
  });
  speed.addEventListener('input', showSpeed);
  orderShown.addEventListener('change', () => current !== null && draw(false));

  // The keys of the replay, on any of its controls but the speed's, whose
  // arrows, Home and End set the speed. Space is taken on its keydown, so
  // that the button it is pressed on is not clicked on its keyup.
  controls.addEventListener('keydown', (event) => {
    if (current === null || event.target === speed || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    const { step } = current;
    const { figures } = viewed();
    const tenth = Math.max(1, Math.round(figures.popped / 10));
    // Page Up forward, as on any slider.
    const targets = {
      ArrowLeft: step - 1, ArrowRight: step + 1, Home: 0, End: figures.popped, PageUp: step + tenth, PageDown: step - tenth,
    };
    if (event.key === ' ') {
      event.preventDefault();
      (playing ? pause : play).click();
    } else if (event.key in targets) {
      event.preventDefault();
      stop();
      goTo(targets[event.key]);
    }
  });
  new ResizeObserver(() => current !== null && draw(false)).observe(picture);

  function figuresInWords(figures, writes) {
    const span = (name, value) => `<span data-figure="${name}">${value}</span>`;
    let html = `The fill popped ${span('popped', figures.popped)} positions; the stack was at most `;
    html += `${span('deepest', figures.deepest)} deep; ${span('changed', figures.changed)} pixels changed; `;
    html += `${span('refused', figures.refused)} pushes were refused (the warnings). `;
    html += `<span id="fill-cost">${costInWords(figures, writes)}</span>`;
    if (figures.refused > 0) {
      html += ` The stack ran full: ${span('unreached', figures.unreached.length)} pixels of the start pixel's `;
      html += 'region were left unreached';
      html += figures.unreached.length > 0 ? ', each crossed on the picture.' : '.';
    }
    return html;
  }

  // No replay: nothing over the picture, the controls disabled.
  function prepareNone() {
    overlay.getContext('2d').clearRect(0, 0, overlay.width, overlay.height);
    figuresText.textContent = 'No fill since this image was loaded.';
    state.textContent = '';
    spoken.textContent = '';
    stackList.show(null, 0, 0);
    fillCode.show(null);
    showWhose();
    plotText.textContent = '';
    position.max = '0';
    position.value = '0';
    plot.getContext('2d').clearRect(0, 0, plot.width, plot.height);
    enable(false);
    section.dataset.step = '';
  }

  // The replay of `record` made ready in stages, one a task: the
  // figures summed up a pass at a time, the order of the writes, the
  // figures told in words, the plot drawn, then the marks; so that no
  // task after a fill holds the page up. A stage finds the image shown
  // since, and stops.
  function* preparing(shown, record, onFigures) {
    const figures = yield* summingUp(record, shown);
    const writes = writesOf(record, figures, shown.rows, shown.columns);
    yield;
    figuresText.innerHTML = figuresInWords(figures, writes);
    plotText.textContent = describeDepthPlot(figures);
    onFigures(figures);
    yield;
    drawDepthPlot(plot, figures, figures.popped);
    yield;
    current = {
      record, figures, replayer: openReplayer(record, figures, shown.columns), rows: shown.rows,
      columns: shown.columns, step: figures.popped, resting: true,
      writes, model: null, onModel: false,
    };
    position.max = String(figures.popped);
    enable(true);
    draw(true);
    // For the replay's benchmark (bench/replay_bench.mjs).
    performance.mark('quarzel:replay-ready');
    onFill({ shown, record, figures });
  }

  function prepare(shown, record, onFigures) {
    const work = preparing(shown, record, onFigures);
    const stage = () => {
      if (shownNow !== null && shownNow.shown === shown && !work.next().done) {
        setTimeout(stage, 0);
      }
    };
    stage();
  }

  let shownNow = null;

  return {
    // The program's fill the replay holds, or null: its record and
    // figures, the image's size, and the step the replay stands at.
    fill() {
      return current === null ? null : {
        record: current.record, figures: current.figures, rows: current.rows, columns: current.columns,
        step: current.step, onModel: viewed() !== current,
      };
    },

    goTo(step) {
      stop();
      if (current !== null) {
        goTo(step);
      }
    },

    // The queue model of the fill whose figures are `figures`, as
    // { figures, replayer }: drawn on the plot from now on.
    showModel(figures, model) {
      if (current !== null && current.figures === figures) {
        current.model = { ...model, order: orderOfWrites(model.figures.writeStep) };
        // Unless the model is what the replay shows, the model changes
        // only the plot: its curve joins the program's. The marks, some
        // 10 ms to draw for 100 x 100, stay as they are.
        if (viewed() === current) {
          drawDepthPlot(plot, current.figures, current.step, current.model.figures, false);
        } else {
          draw(false);
        }
      }
    },

    // Whether the replay shows the model in place of the program's fill,
    // from the same step, or the last if the model has fewer.
    viewModel(on) {
      if (current === null || current.onModel === on) {
        return;
      }
      stop();
      current.onModel = on;
      goTo(current.step);
    },

    // Whether the exercise is on, which asks for the next pop: the list
    // then leaves it unsaid.
    exercising(on) {
      exercising = on;
      if (current !== null) {
        draw(false);
      }
    },

    // A new run: no image, and so no fill to replay.
    clear() {
      stop();
      current = null;
      onFill(null);
      shownNow = null;
      prepareNone();
      figuresText.textContent = 'No fill yet.';
    },

    // The image has just been shown: the record of the fill before it,
    // or null when no fill ran since the last display; onFigures(figures)
    // is given the fill's figures once they are summed up.
    show(shown, record, onFigures = () => {}) {
      stop();
      current = null;
      onFill(null);
      enable(false);
      shownNow = { shown, record };
      // The picture is painted first: the figures and the replay's first
      // drawing follow in a task after that frame, so that the record
      // costs the fill's own picture no time.
      requestAnimationFrame(() => setTimeout(() => {
        if (shownNow === null || shownNow.shown !== shown) {
          return;
        }
        if (record === null) {
          prepareNone();
        } else {
          prepare(shown, record, onFigures);
        }
      }));
    },
  };
}
