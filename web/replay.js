// The replay of the last fill: its figures in words, and Play, Pause,
// Step (one pop), Step back, a speed and a position, which show each step
// of the program's own fill on a canvas of marks laid over the picture
// (the cell just popped, the positions pending on the stack, the pixels
// not yet written in their old colour, and the pixels of the region the
// fill never reached) and on the plot of the stack's depth. The step is
// told in words in a live region: at once when stepping, and at most
// once a second while playing, so that a screen reader is not flooded.
// Once the page's queue model of the same fill is given (showModel), the
// plot draws its depth too, and the replay can replay the model in place
// of the program's fill (viewModel): its marks, steps and words.

import { drawDepthPlot, describeDepthPlot } from './depth_plot.js';
import { COLOURS, cellClass } from './palette.js';
import { openReplayer, summingUp } from './record.js';

// Pops a second, for the speed control.
const SPEEDS = [1, 3, 10, 30, 100, 300, 1000, 3000, 10000];
const DEFAULT_SPEED = 4;
const SPOKEN_EVERY_MS = 1000;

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
  const play = byId('replay-play');
  const pause = byId('replay-pause');
  const back = byId('replay-back');
  const forward = byId('replay-step');
  const speed = byId('replay-speed');
  const speedText = byId('replay-speed-text');
  const position = byId('replay-position');
  const plot = byId('depth-plot');
  const plotText = byId('depth-plot-text');

  // { record, figures, replayer, rows, columns, step, resting, model, onModel }: model, once given, is the
  // queue model's { figures, replayer }; onModel, whether the replay shows it.
  let current = null;
  let playing = false;
  let frame = 0;
  let carried = 0;
  let lastTime = 0;
  let lastSpoken = 0;

  speed.min = '0';
  speed.max = String(SPEEDS.length - 1);
  speed.value = String(DEFAULT_SPEED);
  const pace = () => SPEEDS[Number(speed.value)];
  function showSpeed() {
    speedText.textContent = `${pace()} pops a second`;
    speed.setAttribute('aria-valuetext', speedText.textContent);
  }
  showSpeed();

  function placeOverlay() {
    overlay.style.left = `${picture.offsetLeft}px`;
    overlay.style.top = `${picture.offsetTop}px`;
    overlay.style.width = `${picture.offsetWidth}px`;
    overlay.style.height = `${picture.offsetHeight}px`;
  }

  function enable(on) {
    for (const control of [play, pause, back, forward, position]) {
      control.disabled = !on;
    }
  }

  // The fill the replay shows: the program's, or the model's.
  const viewed = () => (current.onModel && current.model !== null ? current.model : current);

  function words(at) {
    const { figures } = viewed();
    const pending = at.pending.length / 2;
    const writtenSoFar = at.written.reduce((sum, w) => sum + w, 0);
    const where = viewed() === current ? 'on the stack' : 'in the queue';
    let text = `${viewed() === current ? 'Pop' : 'The queue model, pop'} ${at.step} of ${figures.popped}: `;
    if (at.popped === null) {
      text += 'the start is pushed, nothing popped yet';
    } else {
      text += `popped (${at.popped.x},${at.popped.y}), `;
      text += at.poppedWritten ? 'recoloured' : 'skipped: not of the old colour or outside the image';
    }
    return `${text}; ${pending} pending ${where}; ${writtenSoFar} of ${figures.changed} pixels written.`;
  }

  function draw(speak) {
    const { rows, columns, step, record } = current;
    const { figures, replayer } = viewed();
    const at = replayer.seek(step);
    placeOverlay();
    // As the picture's own canvas: no more than 4096 device pixels across.
    const ratio = Math.min(window.devicePixelRatio || 1,
      4096 / Math.max(1, picture.offsetWidth, picture.offsetHeight));
    overlay.width = Math.max(1, Math.round(picture.offsetWidth * ratio));
    overlay.height = Math.max(1, Math.round(picture.offsetHeight * ratio));
    const context = overlay.getContext('2d');
    const size = overlay.width / Math.max(1, columns);
    context.clearRect(0, 0, overlay.width, overlay.height);

    // The pixels not written yet, in the colour they had.
    const unwritten = new Path2D();
    for (let i = 0; i < figures.written.length; ++i) {
      if (figures.written[i] === 1 && at.written[i] === 0) {
        unwritten.rect((i % columns) * size, Math.floor(i / columns) * size, size, size);
      }
    }
    context.fillStyle = colourOf(record.oldColour);
    context.fill(unwritten);

    // Never reached: a cross in each, as the cells of one path filled with
    // a tile of one cross, which costs far less than thousands of strokes.
    if (figures.unreached.length > 0) {
      const cells = new Path2D();
      for (const i of figures.unreached) {
        cells.rect((i % columns) * size, Math.floor(i / columns) * size, size, size);
      }
      context.fillStyle = crossTile(context, size);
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
      const left = at.popped.y * size;
      const top = at.popped.x * size;
      const width = Math.max(2, size / 5);
      context.lineWidth = width;
      context.strokeStyle = '#ffffff';
      context.strokeRect(left + width / 2, top + width / 2, size - width, size - width);
      context.lineWidth = width / 2;
      context.strokeStyle = '#000000';
      context.strokeRect(left + width / 2, top + width / 2, size - width, size - width);
    }

    drawDepthPlot(plot, current.figures, step, current.model?.figures ?? null, viewed() !== current);
    position.max = String(figures.popped);
    position.value = String(step);
    position.setAttribute('aria-valuetext', `pop ${step} of ${figures.popped}`);
    const text = words(at);
    const now = performance.now();
    if (speak || now - lastSpoken >= SPOKEN_EVERY_MS) {
      state.textContent = text;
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
      state.textContent = words(viewed().replayer.seek(current.step));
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
  new ResizeObserver(() => current !== null && draw(false)).observe(picture);

  function figuresInWords(figures) {
    const span = (name, value) => `<span data-figure="${name}">${value}</span>`;
    let html = `The fill popped ${span('popped', figures.popped)} positions; the stack was at most `;
    html += `${span('deepest', figures.deepest)} deep; ${span('changed', figures.changed)} pixels changed; `;
    html += `${span('refused', figures.refused)} pushes were refused (the warnings).`;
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
    plotText.textContent = '';
    position.max = '0';
    position.value = '0';
    plot.getContext('2d').clearRect(0, 0, plot.width, plot.height);
    enable(false);
    section.dataset.step = '';
  }

  // The replay of `record` made ready in stages, one a task: the
  // figures summed up a pass at a time, told in words, the plot drawn,
  // then the marks; so that no task after a fill holds the page up. A
  // stage finds the image shown since, and stops.
  function* preparing(shown, record, onFigures) {
    const figures = yield* summingUp(record, shown);
    figuresText.innerHTML = figuresInWords(figures);
    plotText.textContent = describeDepthPlot(figures);
    onFigures(figures);
    yield;
    drawDepthPlot(plot, figures, figures.popped);
    yield;
    current = {
      record, figures, replayer: openReplayer(record, figures, shown.columns), rows: shown.rows,
      columns: shown.columns, step: figures.popped, resting: true, model: null, onModel: false,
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
        current.model = model;
        draw(false);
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
