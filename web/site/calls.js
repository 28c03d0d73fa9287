// The module's calls as the page's workers and the tests make them: bytes
// copied into the module's memory for the call, the answer's JSON parsed,
// its block of bytes (a file, pixels) copied out. Every answer is an
// object; one that failed holds only `error`, selfshow's own message.
//   selfshowCalls(module) → { probeImage, readSize, makeFromFile, ... }
'use strict';

function selfshowCalls(module) {
  const word = (value) => (value === undefined || value === null ? '' : String(value));
  const makeWords = (o = {}) => [word(o.target), word(o.dither), word(o.gravity), word(o.background)];
  const runWords = (o = {}) => [word(o.machine) || 'vesa', word(o.cpu) || 'auto', word(o.tail), word(o.keys)];
  const strings = (n) => Array(n).fill('string');

  // `bytes` (or none) first, then the other arguments; `block` names where
  // the answer's bytes go.
  function call(name, bytes, types, args, block) {
    const at = bytes ? module._malloc(Math.max(bytes.length, 1)) : 0;
    try {
      if (bytes) module.HEAPU8.set(bytes, at);
      const json = module.ccall(name, 'string', (bytes ? ['number', 'number'] : []).concat(types),
        (bytes ? [at, bytes.length] : []).concat(args));
      const answer = JSON.parse(json);
      if (block && !answer.error) {
        const start = module._selfshow_block();
        block(answer, module.HEAPU8.slice(start, start + module._selfshow_block_size()));
      }
      return answer;
    } finally {
      if (at) module._free(at);
    }
  }

  return {
    probeImage: (bytes, name) => call('selfshow_probe_image', bytes, ['string'], [name]),
    readSize: (width, height, name, options) =>
      call('selfshow_read_size', null, ['number', 'number'].concat(strings(5)), [width, height, name, ...makeWords(options)]),
    makeFromFile: (bytes, name, options) =>
      call('selfshow_make_from_file', bytes, strings(5), [name, ...makeWords(options)], (a, b) => { a.file = b; }),
    decodeImage: (bytes, name, options = {}) =>
      call('selfshow_decode_image', bytes, strings(2), [name, word(options.background)], (a, b) => { a.rgba = b; }),
    makeFromPixels: (rgba, width, height, ownWidth, ownHeight, name, options) =>
      call('selfshow_make_from_pixels', rgba, ['number', 'number', 'number', 'number'].concat(strings(5)),
        [width, height, ownWidth, ownHeight, name, ...makeWords(options)], (a, b) => { a.file = b; }),
    info: (bytes, name) => call('selfshow_info', bytes, ['string'], [name]),
    run: (bytes, name, options) =>
      call('selfshow_run', bytes, strings(5), [name, ...runWords(options)], (a, b) => { if (a.screenshot) a.screenshot.rgba = b; }),
    record: (bytes, name, options) =>
      call('selfshow_record', bytes, strings(5), [name, ...runWords(options)], (a, b) => { a.gif = b; }),
    preview: (bytes, name) => call('selfshow_preview', bytes, ['string'], [name], (a, b) => { a.rgba = b; }),
    machines: () => call('selfshow_machines', null, [], []).machines,
    targets: () => call('selfshow_targets', null, [], []).targets,

    // The run at the virtual clock's pace: `show.frame(rgba, width, height,
    // seconds)` for each changed screen, `show.time(seconds)` each frame;
    // the run takes key names from `control.keys` as it goes, and ends once
    // `control.stop` is true. Answers the report, { error } or { stopped }.
    // No other call may be made into the module while it goes. Needs the
    // module made with selfshow_hold a WebAssembly.Suspending.
    async runPaced(bytes, name, options, show, control) {
      Object.assign(module, { selfshowFrame: show.frame, selfshowTime: show.time });
      Object.defineProperty(module, 'selfshowKeys', { get: () => control.keys, configurable: true });
      Object.defineProperty(module, 'selfshowStop', { get: () => control.stop, configurable: true });
      const [machine, cpu, tail] = runWords(options);
      const held = [bytes, ...[name, machine, cpu, tail].map((s) => new TextEncoder().encode(`${s}\0`))];
      const at = held.map((b) => module._malloc(Math.max(b.length, 1)));
      held.forEach((b, k) => module.HEAPU8.set(b, at[k]));
      try {
        const run = WebAssembly.promising(module.asm.selfshow_run_paced);
        const result = await run(at[0], bytes.length, ...at.slice(1));
        const end = module.HEAPU8.indexOf(0, result);
        return JSON.parse(new TextDecoder().decode(module.HEAPU8.subarray(result, end)));
      } finally {
        at.forEach((a) => module._free(a));
      }
    },
  };
}

if (typeof module === 'object' && module.exports) module.exports = selfshowCalls;
