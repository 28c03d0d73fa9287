// The page's worker: one instance of the module, so that the page stays
// responsive. The page starts two: one for the paced run (which holds its
// module while it goes) and one for everything else.
//   from the page: { id, call, args }, and during a paced run { key } and { stop }
//   to the page:   { ready } or { failed }, { id, answer }, and during a paced
//                  run { frame, width, height, seconds } and { seconds }
'use strict';
importScripts('selfshow.js', 'calls.js');

// The paced run's holds suspend the module's stack until the time comes
// (JavaScript Promise Integration); a browser without it runs unpaced.
const canHold = typeof WebAssembly.Suspending === 'function';
function start() {
  if (!canHold) return createSelfshow().then(selfshowCalls);
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const instantiateWasm = (imports, done) => {
    imports.env.selfshow_hold = new WebAssembly.Suspending((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    // Streaming needs the server to say application/wasm; else from the bytes.
    WebAssembly.instantiateStreaming(fetch('selfshow.wasm'), imports)
      .catch(() => fetch('selfshow.wasm').then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.instantiate(bytes, imports)))
      .then((made) => done(made.instance, made.module), failed);
    return {};
  };
  return Promise.race([createSelfshow({ instantiateWasm }), failure]).then(selfshowCalls);
}

let api = null;
const started = start().then((m) => {
  api = m;
  postMessage({ ready: true });
}, (e) => postMessage({ failed: String(e && e.message || e) }));

// The paced run going on: the keys typed since its last frame, and Stop.
let control = null;

// Calls are answered one after the other, in the order they came.
let queue = started;

onmessage = (event) => {
  const message = event.data;
  if (message.key !== undefined) {
    if (control) control.keys.push(message.key);
    return;
  }
  if (message.stop) {
    if (control) control.stop = true;
    return;
  }
  queue = queue.then(async () => {
    let answer;
    try {
      answer = await calls[message.call](...message.args);
    } catch (e) {
      // An abort inside the module leaves it unusable: a new one is made.
      answer = { error: `${message.args[1] || 'selfshow'}: ${e && e.message || e}` };
      api = null;
      try {
        api = await start();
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
  // make's work: the api decodes what it reads and needs no resizing;
  // the browser decodes the rest and resizes.
  async make(bytes, name, options) {
    const probe = api.probeImage(bytes, name);
    let bitmap = null;
    if (probe.error) {
      if (!probe.error.startsWith(name + ': not an image selfshow reads')) return probe;
      try { bitmap = await decode(bytes); } catch { return probe; }
    } else if (!probe.here) {
      try { bitmap = await decode(bytes); } catch { return { error: `${name}: bad JPEG: the browser cannot decode it` }; }
    }
    const width = bitmap ? bitmap.width : probe.width, height = bitmap ? bitmap.height : probe.height;
    const size = api.readSize(width, height, name, options);
    if (size.error) return size;
    if (!bitmap && size.width === width && size.height === height) return api.makeFromFile(bytes, name, options);
    if (!bitmap) {
      // Decoded here as make decodes it (a GIF's first frame, transparency
      // over the background), resized by the browser.
      const image = api.decodeImage(bytes, name, options);
      if (image.error) return image;
      bitmap = await createImageBitmap(new ImageData(new Uint8ClampedArray(image.rgba.buffer), image.width, image.height));
    }
    const rgba = pixelsOf(bitmap, size.width, size.height);
    bitmap.close();
    return api.makeFromPixels(rgba, size.width, size.height, width, height, name, options);
  },
  info: (bytes, name) => api.info(bytes, name),
  run: (bytes, name, options) => api.run(bytes, name, options),
  record: (bytes, name, options) => api.record(bytes, name, options),
  preview: (bytes, name) => api.preview(bytes, name),
  machines: () => ({ names: api.machines() }),
  targets: () => ({ names: api.targets() }),

  // The run at the virtual clock's pace, its frames sent as they change;
  // where the browser cannot hold it, the screen when the wait began.
  async runPaced(bytes, name, options) {
    if (!canHold) {
      const answer = api.run(bytes, name, options);
      if (answer.error) return answer;
      const report = JSON.parse(answer.report);
      if (answer.screenshot) {
        const { rgba, width, height } = answer.screenshot;
        postMessage({ frame: rgba, width, height, seconds: report.virtualSeconds }, [rgba.buffer]);
      }
      return Object.assign(report, { unpaced: true });
    }
    control = { keys: [], stop: false };
    try {
      return await api.runPaced(bytes, name, options, {
        frame: (rgba, width, height, seconds) => postMessage({ frame: rgba, width, height, seconds }, [rgba.buffer]),
        time: (seconds) => postMessage({ seconds }),
      }, control);
    } finally {
      control = null;
    }
  },
};
