// Where the images come from: the examples, which are in the program's
// folder from the start under their own names; a file of the user's,
// chosen or dropped; and text pasted into a box. Each chosen image is
// put in the folder, and its name handed on to be typed.

import coast from '../examples/coast.txt';
import plus from '../examples/plus.txt';
import sea64 from '../examples/sea64.txt';

export const EXAMPLES = new Map([
  ['plus.txt', plus],
  ['coast.txt', coast],
  ['sea64.txt', sea64],
]);

// The name typed for a file: the program reads one word, so each blank
// in the name becomes an underscore.
export function typeableName(name) {
  return name.replace(/\s/g, '_') || 'image.txt';
}

// Wires the controls of `form` (page.html); onImage(name, bytes) is given
// each image chosen.
export function openImages(elements, { onImage }) {
  const { examples, chooser, dropZone, pasted, usePasted } = elements;
  for (const name of EXAMPLES.keys()) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.addEventListener('click', () => onImage(name, null));
    examples.append(button);
  }

  async function takeFile(file) {
    onImage(typeableName(file.name), new Uint8Array(await file.arrayBuffer()));
  }

  chooser.addEventListener('change', () => {
    if (chooser.files.length > 0) {
      takeFile(chooser.files[0]);
    }
    chooser.value = '';
  });
  dropZone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
  dropZone.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    if (event.dataTransfer.files.length > 0) {
      takeFile(event.dataTransfer.files[0]);
    }
  });
  usePasted.addEventListener('click', () => {
    onImage('pasted.txt', new TextEncoder().encode(pasted.value));
  });
}
