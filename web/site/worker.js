// The page's worker: one instance of the module, so that the page stays
// responsive. The page starts two: one for the paced run (which holds its
// module while it goes, Asyncify) and one for everything else.
//   from the page: { id, call, args }, and during a paced run { key } and { stop }
//   to the page:   { ready } or { failed }, { id, answer }, and during a paced
//                  run { frame, width, height, seconds } and { seconds }
'use strict';
importScripts('selfshow.js');

let module = null;
const started = createSelfshow().then((m) => {
  module = m;
  postMessage({ ready: true });
}, (e) => postMessage({ failed: String(e && e.message || e) }));

// Calls are answered one after the other, in the order they came.
let queue = started;

onmessage = (event) => {
  const message = event.data;
  if (message.key !== undefined) {
    if (module && module.selfshowKeys) module.selfshowKeys.push(message.key);
    return;
  }
  if (message.stop) {
    if (module) module.selfshowStop = true;
    return;
  }
  queue = queue.then(async () => {
    let answer;
    try {
      answer = await calls[message.call](...message.args);
    } catch (e) {
      // An abort inside the module leaves it unusable: a new one is made.
      answer = { error: `${message.args[1] || 'selfshow'}: ${e && e.message || e}` };
      module = null;
      try {
        module = await createSelfshow();
      } catch {
        // The next call fails too, and says so.
      }
    }
    const transfer = [];
    for (const part of [answer.file, answer.gif, answer.rgba, answer.screenshot && answer.screenshot.rgba])
      if (part && part.buffer) transfer.push(part.buffer);
    postMessage({ id: message.id, answer }, transfer);
  });
};

function decode(bytes) {
  return createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
}

// The image the browser decoded, drawn at the size selfshow reads it at.
function pixelsOf(bitmap, width, height) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  const data = context.getImageData(0, 0, width, height).data;
  return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
}

const calls = {
  // make's work: the module decodes what it reads and needs no resizing;
  // the browser decodes the rest and resizes.
  async make(bytes, name, options) {
    const probe = module.probeImage(bytes, name);
    let bitmap = null;
    if (probe.error) {
      if (!probe.error.startsWith(name + ': not an image selfshow reads')) return probe;
      try { bitmap = await decode(bytes); } catch { return probe; }
    } else if (!probe.here) {
      try { bitmap = await decode(bytes); } catch { return { error: `${name}: bad JPEG: the browser cannot decode it` }; }
    }
    const width = bitmap ? bitmap.width : probe.width, height = bitmap ? bitmap.height : probe.height;
    const size = module.readSize(width, height, name, options);
    if (size.error) return size;
    if (!bitmap && size.width === width && size.height === height) return module.makeFromFile(bytes, name, options);
    if (!bitmap) {
      // Decoded here as make decodes it (a GIF's first frame, transparency
      // over the background), resized by the browser.
      const image = module.decodeImage(bytes, name, options);
      if (image.error) return image;
      bitmap = await createImageBitmap(new ImageData(new Uint8ClampedArray(image.rgba.buffer), image.width, image.height));
    }
    const rgba = pixelsOf(bitmap, size.width, size.height);
    bitmap.close();
    return module.makeFromPixels(rgba, size.width, size.height, width, height, name, options);
  },
  info: (bytes, name) => module.info(bytes, name),
  run: (bytes, name, options) => module.run(bytes, name, options),
  record: (bytes, name, options) => module.record(bytes, name, options),
  preview: (bytes, name) => module.preview(bytes, name),
  machines: () => ({ names: module.machines() }),

  // The run at the virtual clock's pace, its frames sent as they change.
  async runPaced(bytes, name, options) {
    module.selfshowKeys = [];
    module.selfshowStop = false;
    module.selfshowFrame = (rgba, width, height, seconds) =>
      postMessage({ frame: rgba, width, height, seconds }, [rgba.buffer]);
    module.selfshowTime = (seconds) => postMessage({ seconds });
    const p = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, p);
    try {
      const json = await module.ccall('selfshow_run_paced', 'string',
        ['number', 'number', 'string', 'string', 'string', 'string'],
        [p, bytes.length, name, options.machine || 'vesa', options.cpu || 'auto', options.tail || ''], { async: true });
      return JSON.parse(json);
    } finally {
      module._free(p);
      module.selfshowKeys = null;
    }
  },
};
