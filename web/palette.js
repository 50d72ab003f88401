// The colours of the picture: a fixed palette for 0 to 9 that people
// with any common colour-blindness can tell apart (Paul Tol's "muted"
// scheme, nine colours and its pale grey), and a mark of its own for
// every other value a pixel can hold. The ink drawn on a cell (its
// digit, the marks of a change, a choice and the focus) is black or
// white, whichever stands out more from the cell: at least 4.5:1 on
// every colour here.

export const COLOURS = [
  '#dddddd', // 0: pale grey
  '#332288', // 1: indigo
  '#88ccee', // 2: cyan
  '#44aa99', // 3: teal
  '#117733', // 4: green
  '#999933', // 5: olive
  '#ddcc77', // 6: sand
  '#cc6677', // 7: rose
  '#882255', // 8: wine
  '#aa4499', // 9: purple
];

export const BLACK = '#000000';
export const WHITE = '#ffffff';
// What a blank or a slash is drawn on, and any other value.
export const PLAIN = WHITE;
export const OTHER = BLACK;

// The page's own background and the ring of a focused control, in the
// light and the dark scheme (page.css uses the same).
export const SCHEMES = {
  light: { background: '#fafafa', text: '#111111', focus: '#1a5fb4' },
  dark: { background: '#161616', text: '#eeeeee', focus: '#8cc4ff' },
};

export const BLANK = ' '.charCodeAt(0) - '0'.charCodeAt(0);
export const SLASH = '/'.charCodeAt(0) - '0'.charCodeAt(0);

// WCAG's relative luminance of a colour written #rrggbb.
export function luminance(hex) {
  const [red, green, blue] = [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16) / 255)
    .map((part) => (part <= 0.03928 ? part / 12.92 : ((part + 0.055) / 1.055) ** 2.4));
  return 0.2126 * red + 0.7152 * green + 0.0722 * blue;
}

// WCAG's contrast ratio of two colours, from 1 to 21.
export function contrast(one, other) {
  const [a, b] = [luminance(one), luminance(other)];
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

// The class a cell of this value takes, which gives it its colour or
// its mark.
export function cellClass(value) {
  if (value >= 0 && value <= 9) {
    return `c${value}`;
  }
  if (value === BLANK) {
    return 'blank';
  }
  if (value === SLASH) {
    return 'slash';
  }
  return 'other';
}

// The colour a cell of this value is filled with.
export function fillOf(value) {
  const kind = cellClass(value);
  if (kind === 'blank' || kind === 'slash') {
    return PLAIN;
  }
  return kind === 'other' ? OTHER : COLOURS[value];
}

// The ink that stands out more from a colour.
export function inkOn(colour) {
  return contrast(colour, BLACK) >= contrast(colour, WHITE) ? BLACK : WHITE;
}

// The colour a number on a cell of this value is written in.
export function textOn(value) {
  return inkOn(fillOf(value));
}

// What a screen reader says of a value.
export function describe(value) {
  const named = { blank: 'a blank, ', slash: 'a slash, ' }[cellClass(value)] ?? '';
  return `${named}colour ${value}`;
}
