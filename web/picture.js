// The picture of the image: one square cell a pixel, drawn on a canvas,
// which redraws ten thousand cells within a frame where as many
// elements could not be restyled in ten; the cells the last fill
// changed are marked. Beside it stands the same image as a grid of
// cells for assistive technology, each saying its row, column and
// colour, brought up to date once the canvas is drawn (aria-busy meanwhile).
// The grid takes the keyboard: Tab enters it, the arrow keys move between
// cells, with the focused cell framed on the canvas, and Enter gives the
// cell's point; a click on the canvas gives the point of the cell under it.

import { BLACK, WHITE, cellClass, describe, fillOf, inkOn, textOn } from './palette.js';

// The side of a cell in CSS pixels: the picture takes the width it is
// given up to 560 pixels, and a cell never grows past 36 nor shrinks
// under 3.
const WIDEST = 560;
function cellSize(rows, columns, width) {
  return Math.max(3, Math.min(36, Math.floor(Math.min(WIDEST, width) / Math.max(rows, columns, 1))));
}

// A colour as one pixel of an ImageData: the bytes red, green, blue and
// an opaque alpha, read as a little-endian word.
function wordOf(hex) {
  const [red, green, blue] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return ((255 << 24) | (blue << 16) | (green << 8) | red) >>> 0;
}
// Every value a pixel can hold (a signed byte less the code of '0'):
// the word it is filled with, and its ink.
const FILLS = new Map();
const INKS = new Map();
for (let value = -128 - 48; value < 128 - 48; ++value) {
  FILLS.set(value, wordOf(fillOf(value)));
  INKS.set(value, inkOn(fillOf(value)));
}

// Draws the whole picture: every cell's colour at once, as an image of
// one canvas pixel a cell scaled up, then each kind of mark as one path
// an ink, so that ten thousand cells cost a few calls rather than ten
// thousand. A changed cell has a square of ink in its top left corner,
// which leaves the rest of the cell, its digit too, in its colour; the
// cell chosen for the fill has a ring of ink, and the focused one a
// thicker ring with a rim of the other ink.
function drawPicture(context, base, picture) {
  const { rows, columns, size, values, changed, chosen, focused } = picture;
  const image = new ImageData(Math.max(1, columns), Math.max(1, rows));
  const words = new Uint32Array(image.data.buffer);
  for (let i = 0; i < values.length; ++i) {
    words[i] = FILLS.get(values[i]);
  }
  base.width = Math.max(1, columns);
  base.height = Math.max(1, rows);
  base.getContext('2d').putImageData(image, 0, 0);
  context.imageSmoothingEnabled = false;
  context.drawImage(base, 0, 0, columns * size, rows * size);

  const marks = { blank: new Path2D(), slash: new Path2D(), other: new Path2D() };
  const corners = { [BLACK]: new Path2D(), [WHITE]: new Path2D() };
  const corner = Math.max(1, Math.round(size * 0.3));
  for (let i = 0; i < values.length; ++i) {
    const left = (i % columns) * size;
    const top = Math.floor(i / columns) * size;
    const kind = cellClass(values[i]);
    if (kind === 'blank') {
      marks.blank.rect(left + 0.5, top + 0.5, size - 1, size - 1);
    } else if (kind === 'slash') {
      marks.slash.moveTo(left + size, top);
      marks.slash.lineTo(left, top + size);
    } else if (kind === 'other') {
      marks.other.moveTo(left + size / 2 + size / 5, top + size / 2);
      marks.other.arc(left + size / 2, top + size / 2, Math.max(1, size / 5), 0, 2 * Math.PI);
    }
    if (changed[i] === 1) {
      // A square: a path of ten thousand rectangles fills in a
      // millisecond, where as many triangles took eighty.
      corners[INKS.get(values[i])].rect(left, top, corner, corner);
    }
  }
  context.lineWidth = 1;
  context.strokeStyle = '#999999';
  context.stroke(marks.blank);
  context.lineWidth = Math.max(1, size / 8);
  context.strokeStyle = BLACK;
  context.stroke(marks.slash);
  context.fillStyle = WHITE;
  context.fill(marks.other);
  if (size >= 16) {
    context.font = `${Math.floor(size * 0.55)}px ui-monospace, monospace`;
    context.textAlign = 'center';
    context.textBaseline = 'middle';
    for (let i = 0; i < values.length; ++i) {
      const value = values[i];
      if (value >= 0 && value <= 9) {
        context.fillStyle = textOn(value);
        context.fillText(String(value), (i % columns) * size + size / 2, Math.floor(i / columns) * size + size / 2 + 1);
      }
    }
  }
  for (const [ink, path] of Object.entries(corners)) {
    context.fillStyle = ink;
    context.fill(path);
  }
  const ring = (index, width, ink) => {
    context.lineWidth = width;
    context.strokeStyle = ink;
    const inset = width / 2;
    context.strokeRect((index % columns) * size + inset, Math.floor(index / columns) * size + inset, size - width,
      size - width);
  };
  if (chosen >= 0 && chosen < values.length) {
    ring(chosen, Math.max(1, Math.floor(size / 8)), INKS.get(values[chosen]));
  }
  if (focused >= 0 && focused < values.length) {
    const ink = INKS.get(values[focused]);
    ring(focused, Math.max(2, Math.floor(size / 5)), ink);
    ring(focused, 1, ink === BLACK ? WHITE : BLACK);
  }
}

// Opens the picture: `canvas` to draw on, `grid` the cells for assistive
// technology. onPoint(x, y) is given each cell chosen, by a click or by
// Enter on a focused cell.
export function openPicture(canvas, grid, { onPoint }) {
  const context = canvas.getContext('2d');
  const base = document.createElement('canvas');
  const picture = {
    rows: 0, columns: 0, size: 16, values: new Int32Array(0), changed: new Uint8Array(0), chosen: -1, focused: -1,
  };
  let cells = [];
  let focused = 0;
  let gridHasFocus = false;
  let syncQueued = false;

  function draw() {
    picture.focused = gridHasFocus ? focused : -1;
    drawPicture(context, base, picture);
  }

  // The canvas's size, from the cells' and the room it has.
  function scale() {
    const { rows, columns } = picture;
    // Across the width it is given, and on a narrow screen, where it
    // stands above the terminal, in no more than 40 % of the height.
    const width = canvas.parentElement?.clientWidth || WIDEST;
    const narrow = window.matchMedia('(max-width: 59.99rem)').matches;
    const size = cellSize(rows, columns, Math.min(width, narrow ? window.innerHeight * 0.4 : Infinity));
    const ratio = window.devicePixelRatio || 1;
    const pixels = [Math.max(1, Math.round(columns * size * ratio)), Math.max(1, Math.round(rows * size * ratio))];
    if (size === picture.size && canvas.width === pixels[0] && canvas.height === pixels[1]) {
      return false;
    }
    picture.size = size;
    [canvas.width, canvas.height] = pixels;
    canvas.style.width = `${columns * size}px`;
    canvas.style.height = `${rows * size}px`;
    canvas.dataset.cell = String(size);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    return true;
  }

  function layOut(rows, columns) {
    picture.rows = rows;
    picture.columns = columns;
    picture.chosen = -1;
    // Until there is an image, no canvas at all.
    canvas.hidden = rows * columns === 0;
    scale();
    grid.replaceChildren();
    grid.setAttribute('aria-rowcount', String(rows));
    grid.setAttribute('aria-colcount', String(columns));
    cells = [];
    for (let x = 0; x < rows; ++x) {
      const row = document.createElement('div');
      row.setAttribute('role', 'row');
      for (let y = 0; y < columns; ++y) {
        const cell = document.createElement('div');
        cell.setAttribute('role', 'gridcell');
        cell.dataset.row = String(x);
        cell.dataset.column = String(y);
        cell.dataset.index = String(cells.length);
        cell.tabIndex = cells.length === 0 ? 0 : -1;
        row.append(cell);
        cells.push(cell);
      }
      grid.append(row);
    }
    focused = 0;
  }

  // The grid for assistive technology, brought up to the canvas.
  function sync() {
    syncQueued = false;
    const { values, changed } = picture;
    for (let i = 0; i < cells.length; ++i) {
      const value = String(values[i]);
      const cell = cells[i];
      const wasChanged = cell.classList.contains('changed');
      if (cell.dataset.value !== value || wasChanged !== (changed[i] === 1)) {
        cell.dataset.value = value;
        cell.className = changed[i] === 1 ? 'changed' : '';
        cell.setAttribute('aria-label', `row ${cell.dataset.row}, column ${cell.dataset.column}, `
          + `${describe(values[i])}${changed[i] === 1 ? ', just filled' : ''}`);
      }
    }
    grid.setAttribute('aria-busy', 'false');
  }

  function moveFocus(index) {
    if (cells.length === 0) {
      return;
    }
    const before = focused;
    cells[focused].tabIndex = -1;
    focused = Math.max(0, Math.min(cells.length - 1, index));
    cells[focused].tabIndex = 0;
    cells[focused].focus();
    if (before !== focused) {
      draw();
    }
  }

  canvas.addEventListener('click', (event) => {
    // The cell under the pointer, from inside the canvas's border. The
    // browser rounds the pointer's place: a click on the last half pixel
    // is on the far edge itself, which belongs to the last cell.
    const { rows, columns, size } = picture;
    if (event.offsetX < 0 || event.offsetY < 0 || event.offsetX > columns * size || event.offsetY > rows * size) {
      return;
    }
    const y = Math.min(columns - 1, Math.floor(event.offsetX / size));
    const x = Math.min(rows - 1, Math.floor(event.offsetY / size));
    if (x >= 0 && y >= 0) {
      onPoint(x, y);
    }
  });
  grid.addEventListener('focusin', (event) => {
    gridHasFocus = true;
    const index = Number(event.target.dataset.index ?? focused);
    if (index !== focused) {
      moveFocus(index);
    } else {
      draw();
    }
  });
  grid.addEventListener('focusout', () => {
    gridHasFocus = false;
    draw();
  });
  grid.addEventListener('keydown', (event) => {
    const { columns } = picture;
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
    if (event.key in moves) {
      const column = focused % columns;
      // Left and Right stay in the row, as in any grid.
      if ((event.key === 'ArrowLeft' && column === 0) || (event.key === 'ArrowRight' && column === columns - 1)) {
        event.preventDefault();
        return;
      }
      const next = focused + moves[event.key];
      if (next >= 0 && next < cells.length) {
        moveFocus(next);
      }
      event.preventDefault();
    } else if ((event.key === 'Enter' || event.key === ' ') && cells.length > 0) {
      onPoint(Math.floor(focused / columns), focused % columns);
      event.preventDefault();
    }
  });
  const rescale = () => {
    if (picture.rows * picture.columns > 0 && scale()) {
      draw();
    }
  };
  new ResizeObserver(rescale).observe(canvas.parentElement ?? canvas);
  window.addEventListener('resize', rescale);

  // Shows `shown` ({rows, columns, pixels}); the cells whose value
  // differs from the picture shown before are marked as changed.
  function show(shown) {
    const fresh = shown.rows !== picture.rows || shown.columns !== picture.columns;
    if (fresh) {
      layOut(shown.rows, shown.columns);
    }
    const before = picture.values;
    const values = Int32Array.from(shown.pixels);
    const changed = new Uint8Array(values.length);
    for (let i = 0; i < values.length; ++i) {
      if (!fresh && before[i] !== values[i]) {
        changed[i] = 1;
      }
    }
    Object.assign(picture, { values, changed, chosen: -1 });
    draw();
    grid.setAttribute('aria-busy', 'true');
    if (!syncQueued) {
      syncQueued = true;
      // After the frame that shows the canvas.
      requestAnimationFrame(() => setTimeout(sync, 0));
    }
  }

  // Marks the cell at row x, column y as the one the fill starts from,
  // or none (-1, -1, or a point outside the image).
  function choose(x, y) {
    const inside = x >= 0 && x < picture.rows && y >= 0 && y < picture.columns;
    const chosen = inside ? x * picture.columns + y : -1;
    if (chosen !== picture.chosen) {
      picture.chosen = chosen;
      draw();
    }
    canvas.dataset.chosen = inside ? `${x},${y}` : '';
  }

  function clear() {
    layOut(0, 0);
    picture.values = new Int32Array(0);
    picture.changed = new Uint8Array(0);
    grid.setAttribute('aria-busy', 'false');
  }

  return { show, choose, clear };
}
