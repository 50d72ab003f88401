// The picture of the image: one square cell a pixel, drawn on a canvas,
// which redraws ten thousand cells within a frame where as many
// elements could not be restyled in ten; the cells the last fill
// changed are outlined. Beside it stands the same image as a grid of
// cells for assistive technology, each saying its row, column and
// colour, brought up to date once the canvas is drawn (aria-busy meanwhile).
// The grid takes the keyboard: Tab enters it, the arrow keys move between
// cells, with the focused cell framed on the canvas, and Enter gives the
// cell's point; a click on the canvas gives the point of the cell under it.

import { COLOURS, cellClass, describe, textOn } from './palette.js';

// The side of a cell in CSS pixels: the picture stays about 560 pixels
// across, and a cell never grows past 36.
function cellSize(rows, columns) {
  return Math.max(4, Math.min(36, Math.floor(560 / Math.max(rows, columns, 1))));
}

// The colour a cell is filled with, as one pixel of an ImageData: the
// bytes red, green, blue and an opaque alpha, read as a little-endian
// word.
function fillOf(value) {
  const kind = cellClass(value);
  const hex = kind === 'blank' || kind === 'slash' ? '#ffffff' : kind === 'other' ? '#000000' : COLOURS[value];
  const [red, green, blue] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return ((255 << 24) | (blue << 16) | (green << 8) | red) >>> 0;
}
// Every value a pixel can hold: a signed byte less the code of '0'.
const FILLS = new Map();
for (let value = -128 - 48; value < 128 - 48; ++value) {
  FILLS.set(value, fillOf(value));
}

// Draws the whole picture: every cell's colour at once, as an image of
// one canvas pixel a cell scaled up, then each kind of mark as one path,
// so that ten thousand cells cost a few calls rather than ten thousand.
function drawPicture(context, base, rows, columns, size, values, changed, focused) {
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

  const marks = { blank: new Path2D(), slash: new Path2D(), other: new Path2D(), changed: new Path2D(),
    inner: new Path2D() };
  const line = Math.max(1, Math.floor(size / 8));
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
      marks.changed.rect(left + line / 2, top + line / 2, size - line, size - line);
      marks.inner.rect(left + 1.5 * line, top + 1.5 * line, size - 3 * line, size - 3 * line);
    }
  }
  context.lineWidth = 1;
  context.strokeStyle = '#999999';
  context.stroke(marks.blank);
  context.lineWidth = Math.max(1, size / 8);
  context.strokeStyle = '#000000';
  context.stroke(marks.slash);
  context.fillStyle = '#ffffff';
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
  context.lineWidth = line;
  context.strokeStyle = '#000000';
  context.stroke(marks.changed);
  context.strokeStyle = '#ffffff';
  context.stroke(marks.inner);
  if (focused >= 0 && focused < values.length) {
    context.lineWidth = 3;
    context.strokeStyle = '#ff8800';
    context.strokeRect((focused % columns) * size + 1.5, Math.floor(focused / columns) * size + 1.5, size - 3, size - 3);
  }
}

// Opens the picture: `canvas` to draw on, `grid` the cells for assistive
// technology. onPoint(x, y) is given each cell chosen.
export function openPicture(canvas, grid, { onPoint }) {
  const context = canvas.getContext('2d');
  const base = document.createElement('canvas');
  let rows = 0;
  let columns = 0;
  let size = 16;
  let values = new Int32Array(0);
  let changed = new Uint8Array(0);
  let cells = [];
  let focused = 0;
  let gridHasFocus = false;
  let syncQueued = false;

  function draw() {
    drawPicture(context, base, rows, columns, size, values, changed, gridHasFocus ? focused : -1);
  }

  function layOut(newRows, newColumns) {
    rows = newRows;
    columns = newColumns;
    size = cellSize(rows, columns);
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, columns * size * ratio);
    canvas.height = Math.max(1, rows * size * ratio);
    canvas.style.width = `${columns * size}px`;
    canvas.style.height = `${rows * size}px`;
    canvas.hidden = rows * columns === 0;
    canvas.dataset.cell = String(size);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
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
    const y = Math.floor(event.offsetX / size);
    const x = Math.floor(event.offsetY / size);
    if (x >= 0 && x < rows && y >= 0 && y < columns) {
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
    const moves = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns };
    if (event.key in moves) {
      moveFocus(focused + moves[event.key]);
      event.preventDefault();
    } else if ((event.key === 'Enter' || event.key === ' ') && cells.length > 0) {
      onPoint(Math.floor(focused / columns), focused % columns);
      event.preventDefault();
    }
  });

  // Shows `picture` ({rows, columns, pixels}); the cells whose value
  // differs from the picture shown before are marked as changed.
  function show(picture) {
    const fresh = picture.rows !== rows || picture.columns !== columns;
    if (fresh) {
      layOut(picture.rows, picture.columns);
    }
    const before = values;
    values = Int32Array.from(picture.pixels);
    changed = new Uint8Array(values.length);
    for (let i = 0; i < values.length; ++i) {
      if (!fresh && before[i] !== values[i]) {
        changed[i] = 1;
      }
    }
    draw();
    grid.setAttribute('aria-busy', 'true');
    if (!syncQueued) {
      syncQueued = true;
      // After the frame that shows the canvas.
      requestAnimationFrame(() => setTimeout(sync, 0));
    }
  }

  function clear() {
    layOut(0, 0);
    values = new Int32Array(0);
    changed = new Uint8Array(0);
    grid.setAttribute('aria-busy', 'false');
  }

  return { show, clear };
}
