// Where the images come from: the examples, which are in the program's
// folder from the start under their own names; a file of the user's,
// chosen or dropped; and text pasted into a box. Each chosen image is
// put in the folder, and its name handed on to be typed.

// The examples' names and bytes: those of examples/, as the build found
// them there (web/build.mjs).
import examples from 'quarzel:examples';

export const EXAMPLES = examples;

// The name typed for a file of the user's system, one name in the
// program's folder. The program reads one word, so each blank becomes an
// underscore; and so does each control or format character, which the
// terminal would take as a command (a colour, a cleared screen, a link)
// or which would turn the text around, and each slash, which would make
// it a path: the name is shown and used without them.
export function typeableName(name) {
  return name.replace(/[\s\p{Cc}\p{Cf}\p{Zl}\p{Zp}/\\]/gu, '_') || 'image.txt';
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
    // Emptied, so that the same file chosen again is a change too.
    chooser.value = '';
  });
  // A drag's enter and leave come for every element inside the zone
  // too; the zone is marked while the drag is over any of them.
  let inside = 0;
  const unmark = () => {
    inside = 0;
    dropZone.classList.remove('over');
  };
  dropZone.addEventListener('dragenter', (event) => {
    event.preventDefault();
    inside += 1;
    dropZone.classList.add('over');
  });
  dropZone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  dropZone.addEventListener('dragleave', () => {
    inside -= 1;
    if (inside <= 0) {
      unmark();
    }
  });
  dropZone.addEventListener('drop', (event) => {
    event.preventDefault();
    unmark();
    if (event.dataTransfer.files.length > 0) {
      takeFile(event.dataTransfer.files[0]);
    }
  });
  usePasted.addEventListener('click', () => {
    onImage('pasted.txt', new TextEncoder().encode(pasted.value));
  });
}
