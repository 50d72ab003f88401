// The same image under a queue: for each fill the replay holds, the
// page's queue model of it (queue_model.js), worked out in slices while
// the page goes on answering, its figures in words beside the program's,
// its depth handed to the replay's plot, and the toggle that has the
// replay show the model on the picture in place of the program's stack.

import { STACK_BOUND } from './record.js';
import { computeQueueModel, openQueueReplayer } from './queue_model.js';

export function openQueueView(byId, replay) {
  const words = byId('queue-figures');
  const toggle = byId('queue-frontier');
  // The figures of the program's fill being modelled, or null.
  let modelled = null;
  let locked = false;
  let ready = false;

  const enable = () => {
    toggle.disabled = locked || !ready;
  };
  toggle.addEventListener('change', () => replay.viewModel(toggle.checked));

  function inWords(model) {
    const span = (name, value) => `<span data-model-figure="${name}">${value}</span>`;
    const peak = model.depth.indexOf(model.deepest);
    return `The model popped ${span('popped', model.popped)} positions; the queue was at most `
      + `${span('deepest', model.deepest)} deep, at pop ${peak}; ${span('changed', model.changed)} pixels changed; `
      + `${span('refused', model.refused)} pushes were refused; ${span('unreached', model.unreached.length)} pixels `
      + 'of the start pixel\'s region were left unreached. On the plot its depth is the green line. A queue gives '
      + 'back the oldest position first, so the fill spreads from the start as a front and the queue holds little '
      + 'more than that front, where the stack gives back the newest, runs down one long path and keeps every '
      + 'neighbour it passed.';
  }

  return {
    // The fill the replay holds ({ shown, record, figures }), or null.
    async fill(fill) {
      modelled = fill === null ? null : fill.figures;
      ready = false;
      toggle.checked = false;
      enable();
      if (fill === null) {
        words.textContent = 'No fill to model yet.';
        return;
      }
      words.textContent = 'Working the model out…';
      const { shown, record, figures } = fill;
      // In a task of its own, after the replay's, which has just drawn
      // the program's fill.
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (modelled !== figures) {
        return;
      }
      // For the page's benchmark (bench/queue_bench.mjs).
      performance.mark('quarzel:queue-start');
      const model = await computeQueueModel({
        rows: shown.rows, columns: shown.columns, before: figures.before, x: record.x, y: record.y,
        oldColour: record.oldColour, newColour: record.newColour, bound: STACK_BOUND,
      });
      // Drawn in a task of its own as well.
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (modelled !== figures) {
        return;
      }
      const drawing = performance.now();
      replay.showModel(figures, { figures: model, replayer: openQueueReplayer(model) });
      words.innerHTML = inWords(model);
      performance.measure('quarzel:queue-task', { start: drawing });
      performance.mark('quarzel:queue-ready');
      ready = true;
      enable();
    },

    // While on, the replay shows the program's fill alone.
    lock(on) {
      locked = on;
      if (on && toggle.checked) {
        toggle.checked = false;
        replay.viewModel(false);
      }
      enable();
    },
  };
}
