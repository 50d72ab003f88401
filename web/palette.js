// The colours of the picture: a fixed palette for 0 to 9 that people
// with any common colour-blindness can tell apart (Paul Tol's "muted"
// scheme, nine colours and its pale grey), and a mark of its own for
// every other value a pixel can hold.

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

// The colour a number on a colour is written in: white on the dark ones.
export function textOn(value) {
  return [1, 4, 8].includes(value) ? '#ffffff' : '#000000';
}

export const BLANK = ' '.charCodeAt(0) - '0'.charCodeAt(0);
export const SLASH = '/'.charCodeAt(0) - '0'.charCodeAt(0);

// The class a cell of this value takes, which gives it its colour or
// its mark (page.css).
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

// What a screen reader says of a value.
export function describe(value) {
  const named = { blank: 'a blank, ', slash: 'a slash, ' }[cellClass(value)] ?? '';
  return `${named}colour ${value}`;
}
