// The picture of the image: one square cell a pixel, drawn on a canvas,
// which redraws ten thousand cells within a frame where as many
// elements could not be restyled in ten; the cells the last fill
// changed are marked. Beside it stands the same image as a grid of
// cells for assistive technology, each saying its row, column and
// colour, brought up to date once the canvas is drawn, a slice of cells
// a task so that no task holds the page up (aria-busy meanwhile).
// The grid takes the keyboard as WAI-ARIA's grid pattern says: Tab
// enters it, the arrow keys move between cells, Home and End to the
// row's ends, Ctrl+Home and Ctrl+End to the grid's, Page Up and Page
// Down by the rows in sight, with the focused cell framed on the canvas
// and kept in sight; Enter gives the cell's point, and so does a click
// on the canvas. The picture fits its room, and zooms, with its buttons
// or a pinch, to cells as large as a finger can hit, panned by
// scrolling its view. The legend below it lists the marks it draws.

import { BLACK, WHITE, cellClass, describe, fillOf, inkOn } from './palette.js';

// The side of a cell in CSS pixels that fits the picture to the room it
// is given: up to 560 pixels, a cell never larger than 36 nor smaller
// than 2 (the zoom makes a small one larger).
const WIDEST = 560;
function cellSize(rows, columns, width) {
  return Math.max(2, Math.min(36, Math.floor(Math.min(WIDEST, width) / Math.max(rows, columns, 1))));
}
// The sides a zoom steps through, and the largest: a picture no more
// than 2400 CSS pixels across, drawn on no more than 4096 device pixels.
const ZOOMS = [2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 28, 32, 36, 40, 48];
const WIDEST_ZOOMED = 2400;
const MOST_DEVICE_PIXELS = 4096;
// Cells brought up to date for assistive technology in one task.
const SLICE = 1000;

// A colour as one pixel of an ImageData: the bytes red, green, blue and
// an opaque alpha, read as a little-endian word.
function wordOf(hex) {
  const [red, green, blue] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
  return ((255 << 24) | (blue << 16) | (green << 8) | red) >>> 0;
}
// Every value a pixel can hold (a signed byte less the code of '0'),
// looked up by the value less LOWEST in tables rather than worked out
// for each cell: the word it is filled with, its ink, and its kind
// (cellClass) as a code. Each costs a 100 x 100 picture milliseconds
// when worked out or found in a Map.
const LOWEST = -128 - 48;
const VALUES = 256;
const FILLS = new Uint32Array(VALUES);
const INKS = [];
const INK_CODES = new Uint8Array(VALUES);
const KIND_CODES = new Uint8Array(VALUES);
const [COLOURED, BLANKED, SLASHED, OTHERWISE] = [0, 1, 2, 3];
const CODE_OF_KIND = { blank: BLANKED, slash: SLASHED, other: OTHERWISE };
const INK_OF_CODE = [BLACK, WHITE];
for (let at = 0; at < VALUES; ++at) {
  FILLS[at] = wordOf(fillOf(at + LOWEST));
  INKS[at] = inkOn(fillOf(at + LOWEST));
  INK_CODES[at] = INK_OF_CODE.indexOf(INKS[at]);
  KIND_CODES[at] = CODE_OF_KIND[cellClass(at + LOWEST)] ?? COLOURED;
}
const inkOf = (value) => INKS[value - LOWEST];
// No image, as the module would show it.
const NONE = { rows: 0, columns: 0, uncoloured: new Int32Array(0) };
const DIGITS = Array.from({ length: 10 }, (_, digit) => String(digit));

// The mark of a changed cell, as a pattern that repeats a cell apart: a
// square of `ink` in the top left corner of a cell of `size`, and the
// rest clear. One rectangle of it marks a run of changed cells in a row,
// where a square each took a 100 x 100 picture some milliseconds.
function cornerPattern(context, size, ink) {
  const tile = document.createElement('canvas');
  tile.width = size;
  tile.height = size;
  const drawing = tile.getContext('2d');
  drawing.fillStyle = ink;
  const corner = Math.max(1, Math.round(size * 0.3));
  drawing.fillRect(0, 0, corner, corner);
  return context.createPattern(tile, 'repeat');
}

// What drawing the picture of `shown`, whose values are `values`, needs
// beyond them, as the module gives it with each display: which cells
// changed since the display before, and those as runs along a row of one
// value, each its first cell and the one after its last, in turn; the
// cells whose value is not a colour, each drawn with a mark of its own;
// and those marks' kinds, for the legend. A new image (`fresh`) has
// nothing changed. `base`, one canvas pixel a cell, is brought up to the
// values: for a new image by a pass over its cells, else by the runs
// alone, since only they changed. The page's script does no more for
// each cell: before the browser has compiled it, which takes a few
// fills, a pass over 100 x 100 cells cost it milliseconds.
function surveyOf(base, shown, values, fresh) {
  const { columns, uncoloured } = shown;
  const kinds = new Set();
  for (const i of uncoloured) {
    kinds.add(cellClass(values[i]));
  }
  if (fresh) {
    const image = new ImageData(Math.max(1, columns), Math.max(1, shown.rows));
    const words = new Uint32Array(image.data.buffer);
    for (let i = 0; i < values.length; ++i) {
      words[i] = FILLS[values[i] - LOWEST];
    }
    base.width = image.width;
    base.height = image.height;
    base.getContext('2d').putImageData(image, 0, 0);
    return { changed: new Uint8Array(values.length), runs: new Int32Array(0), marked: uncoloured, kinds };
  }
  const drawing = base.getContext('2d');
  const { runs } = shown;
  for (let at = 0; at < runs.length; at += 2) {
    const [first, end] = [runs[at], runs[at + 1]];
    drawing.fillStyle = fillOf(values[first]);
    drawing.fillRect(first % columns, Math.floor(first / columns), end - first, 1);
  }
  return { changed: shown.changed, runs, marked: uncoloured, kinds };
}

// Draws the whole picture: every cell's colour at once, as the image of
// one canvas pixel a cell (`base`) scaled up, then each kind of mark as
// one path an ink, so that ten thousand cells cost a few calls rather
// than ten thousand. A changed cell has a square of ink in its top left
// corner, which leaves the rest of the cell, its digit too, in its
// colour; the cell chosen for the fill has a ring of ink, and the
// focused one a thicker ring with a rim of the other ink. `corners`
// keeps the marks' patterns of each cell size drawn, for the next draw.
function drawPicture(context, base, picture, corners) {
  const { rows, columns, size, values, survey: { runs, marked }, chosen, focused } = picture;
  context.imageSmoothingEnabled = false;
  context.drawImage(base, 0, 0, columns * size, rows * size);

  const marks = { blank: new Path2D(), slash: new Path2D(), other: new Path2D() };
  for (const i of marked) {
    const left = (i % columns) * size;
    const top = Math.floor(i / columns) * size;
    const kind = KIND_CODES[values[i] - LOWEST];
    if (kind === BLANKED) {
      marks.blank.rect(left + 0.5, top + 0.5, size - 1, size - 1);
    } else if (kind === SLASHED) {
      marks.slash.moveTo(left + size, top);
      marks.slash.lineTo(left, top + size);
    } else {
      marks.other.moveTo(left + size / 2 + size / 5, top + size / 2);
      marks.other.arc(left + size / 2, top + size / 2, Math.max(1, size / 5), 0, 2 * Math.PI);
    }
  }
  const inked = [new Path2D(), new Path2D()];
  for (let at = 0; at < runs.length; at += 2) {
    const [first, end] = [runs[at], runs[at + 1]];
    inked[INK_CODES[values[first] - LOWEST]].rect((first % columns) * size, Math.floor(first / columns) * size,
      (end - first) * size, size);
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
    // The digits of one ink, then the other's: a style set once an ink,
    // where one a cell had its colour worked out and parsed again each.
    for (const ink of [BLACK, WHITE]) {
      context.fillStyle = ink;
      for (let i = 0; i < values.length; ++i) {
        const value = values[i];
        if (value >= 0 && value <= 9 && inkOf(value) === ink) {
          context.fillText(DIGITS[value], (i % columns) * size + size / 2,
            Math.floor(i / columns) * size + size / 2 + 1);
        }
      }
    }
  }
  if (!corners.has(size)) {
    corners.set(size, INK_OF_CODE.map((ink) => cornerPattern(context, size, ink)));
  }
  for (const [ink, path] of inked.entries()) {
    context.fillStyle = corners.get(size)[ink];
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
    ring(chosen, Math.max(1, Math.floor(size / 8)), inkOf(values[chosen]));
  }
  if (focused >= 0 && focused < values.length) {
    const ink = inkOf(values[focused]);
    ring(focused, Math.max(2, Math.floor(size / 5)), ink);
    ring(focused, 1, ink === BLACK ? WHITE : BLACK);
  }
}

// Sizes `overlay`, a canvas that page.css places over the picture's
// cells inside its border, to the picture `canvas` as the picture sets
// its size on it, and, as the picture's own, to no more than 4096
// device pixels across; returns its device pixels a CSS pixel. The size
// is not read from the layout: that would have the browser lay the page
// out in the middle of the marks' drawing. The overlay is cleared.
export function layOver(overlay, canvas) {
  const [width, height] = [parseFloat(canvas.style.width) || 0, parseFloat(canvas.style.height) || 0];
  const ratio = Math.min(window.devicePixelRatio || 1, MOST_DEVICE_PIXELS / Math.max(1, width, height));
  overlay.style.width = `${width}px`;
  overlay.style.height = `${height}px`;
  overlay.width = Math.max(1, Math.round(width * ratio));
  overlay.height = Math.max(1, Math.round(height * ratio));
  return ratio;
}

// Opens the picture: `canvas` to draw on, inside its view (its parent,
// which scrolls when the picture is zoomed past it), `grid` the cells for
// assistive technology; `byId` finds the zoom's controls and the legend.
// onPoint(x, y) is given each cell chosen, by a click or by Enter on a
// focused cell.
export function openPicture(canvas, grid, { onPoint, byId }) {
  const context = canvas.getContext('2d');
  const base = document.createElement('canvas');
  const corners = new Map();
  const view = canvas.parentElement;
  const zoom = byId('zoom');
  const zoomIn = byId('zoom-in');
  const zoomOut = byId('zoom-out');
  const zoomText = byId('zoom-text');
  const legend = byId('legend');
  const picture = {
    rows: 0, columns: 0, size: 16, values: new Int32Array(0), chosen: -1, focused: -1,
  };
  picture.survey = surveyOf(base, NONE, picture.values, true);
  let cells = [];
  let focused = 0;
  let gridHasFocus = false;
  // The side that fits, and the one zoomed to (null: fitted).
  let fitted = 16;
  let zoomed = null;
  // Bumped by each picture shown, so that a slice of the cells' update
  // begun for an older one stops.
  let shownCount = 0;

  function draw() {
    picture.focused = gridHasFocus ? focused : -1;
    drawPicture(context, base, picture, corners);
  }

  const largest = () => Math.max(fitted,
    Math.min(ZOOMS[ZOOMS.length - 1], Math.floor(WIDEST_ZOOMED / Math.max(picture.rows, picture.columns, 1))));

  // The canvas's size, from the cells', the room it has and the zoom.
  function scale() {
    const { rows, columns } = picture;
    // Across the width it is given; on a narrow screen, where it stands
    // above the terminal, in no more than 40 % of the height, and on a
    // wide one in what the zoom, the note, the palette and the legend
    // below it leave.
    const width = view.parentElement?.clientWidth || WIDEST;
    const narrow = window.matchMedia('(max-width: 59.99rem)').matches;
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const height = narrow ? window.innerHeight * 0.4 : Math.max(10 * rem, window.innerHeight - 16 * rem);
    fitted = cellSize(rows, columns, Math.min(width, height));
    const size = zoomed === null ? fitted : Math.max(fitted, Math.min(largest(), zoomed));
    const ratio = Math.min(window.devicePixelRatio || 1, MOST_DEVICE_PIXELS / Math.max(1, columns * size, rows * size));
    const pixels = [Math.max(1, Math.round(columns * size * ratio)), Math.max(1, Math.round(rows * size * ratio))];
    view.style.maxHeight = `${Math.max(height, rows * fitted) + 2}px`;
    zoomOut.disabled = size <= fitted;
    zoomIn.disabled = size >= largest();
    zoomText.textContent = `cells of ${size} px`;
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

  // Zooms to cells of `side`, keeping the point of the view at
  // (atX, atY), its middle unless given, where it was.
  function zoomTo(side, atX = view.clientWidth / 2, atY = view.clientHeight / 2) {
    const before = picture.size;
    const [x, y] = [(view.scrollLeft + atX) / before, (view.scrollTop + atY) / before];
    zoomed = side <= fitted ? null : side;
    if (scale()) {
      draw();
      view.scrollLeft = x * picture.size - atX;
      view.scrollTop = y * picture.size - atY;
    }
  }
  zoomIn.addEventListener('click', () => zoomTo(ZOOMS.find((side) => side > picture.size) ?? largest()));
  zoomOut.addEventListener('click', () => zoomTo([...ZOOMS].reverse().find((side) => side < picture.size) ?? fitted));
  // A pinch of two fingers on the picture zooms it by as much as they
  // spread; one finger pans it, as the view's own scrolling does.
  let pinch = null;
  const spread = (touches) => Math.hypot(touches[0].clientX - touches[1].clientX,
    touches[0].clientY - touches[1].clientY);
  view.addEventListener('touchstart', (event) => {
    if (event.touches.length === 2) {
      pinch = { spread: Math.max(1, spread(event.touches)), size: picture.size };
    }
  }, { passive: true });
  view.addEventListener('touchmove', (event) => {
    if (pinch === null || event.touches.length !== 2) {
      return;
    }
    event.preventDefault();
    const box = view.getBoundingClientRect();
    const middle = [(event.touches[0].clientX + event.touches[1].clientX) / 2 - box.left,
      (event.touches[0].clientY + event.touches[1].clientY) / 2 - box.top];
    zoomTo(Math.round(pinch.size * (spread(event.touches) / pinch.spread)), ...middle);
  }, { passive: false });
  const endPinch = (event) => {
    if (event.touches.length < 2) {
      pinch = null;
    }
  };
  view.addEventListener('touchend', endPinch);
  view.addEventListener('touchcancel', endPinch);

  // Shows in the legend the marks the picture draws, and no others.
  function showLegend() {
    const { survey: { kinds, runs }, chosen } = picture;
    const drawn = new Set(kinds);
    if (runs.length > 0) {
      drawn.add('changed');
    }
    if (chosen >= 0) {
      drawn.add('chosen');
    }
    let any = false;
    for (const item of legend.querySelectorAll('[data-mark]')) {
      item.hidden = !drawn.has(item.dataset.mark);
      any ||= !item.hidden;
    }
    legend.hidden = !any;
  }

  function layOut(rows, columns) {
    picture.rows = rows;
    picture.columns = columns;
    picture.chosen = -1;
    // Until there is an image, no canvas at all.
    canvas.hidden = rows * columns === 0;
    zoom.hidden = canvas.hidden;
    zoomed = null;
    scale();
    view.scrollLeft = 0;
    view.scrollTop = 0;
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

  // The grid for assistive technology, brought up to the canvas from
  // cell `from` on, a slice a task. A changed cell is told by a data
  // attribute, which no style reads, not by a class: a class on a
  // thousand cells had the browser work out their style again in the
  // frame after each slice, some milliseconds.
  function sync(from, count) {
    if (count !== shownCount) {
      return;
    }
    const { values, survey: { changed } } = picture;
    const end = Math.min(cells.length, from + SLICE);
    for (let i = from; i < end; ++i) {
      const value = String(values[i]);
      const cell = cells[i];
      const justFilled = changed[i] === 1 ? 'true' : 'false';
      if (cell.dataset.value !== value || cell.dataset.changed !== justFilled) {
        cell.dataset.value = value;
        cell.dataset.changed = justFilled;
        cell.setAttribute('aria-label', `row ${cell.dataset.row}, column ${cell.dataset.column}, `
          + `${describe(values[i])}${changed[i] === 1 ? ', just filled' : ''}`);
      }
    }
    if (end < cells.length) {
      setTimeout(() => sync(end, count), 0);
    } else {
      grid.setAttribute('aria-busy', 'false');
    }
  }

  // Scrolls the view as little as brings the focused cell into it.
  function keepInSight() {
    const { columns, size } = picture;
    const left = (focused % columns) * size;
    const top = Math.floor(focused / columns) * size;
    if (left < view.scrollLeft) {
      view.scrollLeft = left;
    } else if (left + size + 2 > view.scrollLeft + view.clientWidth) {
      view.scrollLeft = left + size + 2 - view.clientWidth;
    }
    if (top < view.scrollTop) {
      view.scrollTop = top;
    } else if (top + size + 2 > view.scrollTop + view.clientHeight) {
      view.scrollTop = top + size + 2 - view.clientHeight;
    }
  }

  function moveFocus(index) {
    if (cells.length === 0) {
      return;
    }
    const before = focused;
    cells[focused].tabIndex = -1;
    focused = Math.max(0, Math.min(cells.length - 1, index));
    cells[focused].tabIndex = 0;
    // The cells are off the screen: the view is scrolled by keepInSight.
    cells[focused].focus({ preventScroll: true });
    keepInSight();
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
      keepInSight();
      draw();
    }
  });
  grid.addEventListener('focusout', () => {
    gridHasFocus = false;
    draw();
  });
  grid.addEventListener('keydown', (event) => {
    const { rows, columns, size } = picture;
    if (cells.length === 0) {
      return;
    }
    const row = Math.floor(focused / columns);
    const column = focused % columns;
    const page = Math.max(1, Math.floor(view.clientHeight / size) - 1);
    const ctrl = event.ctrlKey || event.metaKey;
    // Left and Right stay in the row, Up and Down in the column, as in
    // any grid: at an edge they do nothing.
    const next = {
      ArrowLeft: column > 0 ? focused - 1 : focused,
      ArrowRight: column < columns - 1 ? focused + 1 : focused,
      ArrowUp: row > 0 ? focused - columns : focused,
      ArrowDown: row < rows - 1 ? focused + columns : focused,
      Home: ctrl ? 0 : row * columns,
      End: ctrl ? cells.length - 1 : row * columns + columns - 1,
      PageUp: Math.max(0, row - page) * columns + column,
      PageDown: Math.min(rows - 1, row + page) * columns + column,
    }[event.key];
    if (next !== undefined) {
      moveFocus(next);
      event.preventDefault();
    } else if (event.key === 'Enter' || event.key === ' ') {
      onPoint(row, column);
      event.preventDefault();
    }
  });
  const rescale = () => {
    if (picture.rows * picture.columns > 0 && scale()) {
      draw();
    }
  };
  new ResizeObserver(rescale).observe(view.parentElement ?? view);
  window.addEventListener('resize', rescale);

  // Shows `shown`, a display as the module gives it (pictureOf in
  // program.js: its rows, columns and pixels, which changed and which
  // are not colours); the cells that differ from the picture shown
  // before are marked as changed, and the cell chosen as the start stays
  // so.
  function show(shown) {
    const fresh = shown.rows !== picture.rows || shown.columns !== picture.columns;
    if (fresh) {
      layOut(shown.rows, shown.columns);
    }
    const values = new Int32Array(shown.pixels);
    const survey = surveyOf(base, shown, values, fresh);
    // The image again after a fill keeps its start ringed, as the replay
    // does, so that the legend names the ring the picture shows.
    Object.assign(picture, { values, survey, chosen: fresh ? -1 : picture.chosen });
    draw();
    showLegend();
    grid.setAttribute('aria-busy', 'true');
    shownCount += 1;
    const count = shownCount;
    // After the frame that shows the canvas.
    requestAnimationFrame(() => setTimeout(() => sync(0, count), 0));
  }

  // Marks the cell at row x, column y as the one the fill starts from,
  // or none (-1, -1, or a point outside the image).
  function choose(x, y) {
    const inside = x >= 0 && x < picture.rows && y >= 0 && y < picture.columns;
    const chosen = inside ? x * picture.columns + y : -1;
    if (chosen !== picture.chosen) {
      picture.chosen = chosen;
      draw();
      showLegend();
    }
    canvas.dataset.chosen = inside ? `${x},${y}` : '';
  }

  function clear() {
    shownCount += 1;
    layOut(0, 0);
    picture.values = new Int32Array(0);
    picture.survey = surveyOf(base, NONE, picture.values, true);
    showLegend();
    grid.setAttribute('aria-busy', 'false');
  }

  return { show, choose, clear };
}
