// Binaryen's asyncify protocol: a WebAssembly program built with
// `wasm-opt --asyncify` waits inside an import as if the import blocked,
// without blocking the browser. While it waits, its call stack is saved
// in a region of its own memory; once the awaited promise settles, the
// entry export is called again and the stack rebuilt, and the import is
// called once more, now with what it waited for.

const UNWINDING = 1;
const REWINDING = 2;

// getExports gives the instance's exports once it exists, and region
// where its memory has room for the saved stack, as [start, size]. Returns
// `suspending`, which wraps an import, and `run`, which calls an export
// until it has returned for good.
export function asyncify(getExports, region) {
  let pending = null;

  // attempt(...args) gives the import's result, or a promise to wait for
  // before the import is tried again.
  function suspending(attempt) {
    return (...args) => {
      const exports = getExports();
      if (exports.asyncify_get_state() === REWINDING) {
        exports.asyncify_stop_rewind();
      }
      const result = attempt(...args);
      if (!(result instanceof Promise)) {
        return result;
      }
      const [start, size] = region();
      const view = new DataView(exports.memory.buffer);
      // The region starts with where the saved stack begins and ends.
      view.setUint32(start, start + 8, true);
      view.setUint32(start + 4, start + size, true);
      pending = result;
      exports.asyncify_start_unwind(start);
      return 0;
    };
  }

  async function run(entry) {
    const exports = getExports();
    for (;;) {
      exports[entry]();
      if (exports.asyncify_get_state() !== UNWINDING) {
        return;
      }
      exports.asyncify_stop_unwind();
      await pending;
      pending = null;
      exports.asyncify_start_rewind(region()[0]);
    }
  }

  return { suspending, run };
}
