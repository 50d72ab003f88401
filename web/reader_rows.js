// xterm's rows for a screen reader, measured together. In screen reader
// mode xterm keeps the rows it shows as text in the page too, and scales
// each row it writes there to the width its columns take on the screen,
// so that a screen reader's outline of a word falls on the word. It
// measures each row right after writing it, and each such measure lays
// the page out again: a screenful of 48 rows costs 48 layouts, some
// 20 ms whenever a line feed scrolls after a quiet second, and several
// times that on a busy machine, in the task of the very key that
// answered. Here the rows written in one task are measured once the task
// is done, in three passes: every row's scale taken off, every width
// read, every row scaled. The first read lays the page out and the rest
// find it laid out, so a screenful costs one layout; a row is scaled as
// xterm scales it, before the frame shows it.
//
// This reaches into xterm's own screen-reader rows, as xterm's fit addon
// reaches into its render service: AccessibilityManager's _alignRowWidth
// and _rowColumns (the column after each character of a row), and the
// cell size of its render service. package-lock.json pins xterm; where
// these are missing, the terminal keeps xterm's way, and a browser test
// notices.

// Makes `terminal` (open, in screen reader mode) measure the rows it
// writes for a screen reader together, once the task that wrote them is
// done. Returns whether it could; if not, xterm measures them as ever.
export function measureReaderRowsTogether(terminal) {
  const core = terminal._core;
  const manager = core?._accessibilityManager?.value;
  const dimensions = () => core?._renderService?.dimensions;
  if (typeof manager?._alignRowWidth !== 'function' || !(manager._rowColumns instanceof WeakMap)
    || dimensions()?.css?.cell === undefined) {
    return false;
  }
  const written = new Set();
  function scaleAll() {
    const rows = [...written].filter((row) => row.isConnected);
    written.clear();
    for (const row of rows) {
      row.style.transform = '';
    }
    const widths = rows.map((row) => row.getBoundingClientRect().width);
    const cellWidth = dimensions().css.cell.width;
    for (const [index, row] of rows.entries()) {
      const lastColumn = manager._rowColumns.get(row)?.at(-1);
      if (lastColumn && widths[index] > 0) {
        row.style.transform = `scaleX(${(lastColumn * cellWidth) / widths[index]})`;
      }
    }
  }
  manager._alignRowWidth = (row) => {
    if (written.size === 0) {
      queueMicrotask(scaleAll);
    }
    written.add(row);
  };
  return true;
}
