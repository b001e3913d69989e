// Starts fetching and compiling the program as the page begins, in parallel
// with xterm.js; page.js instantiates it for every run. A host that serves
// the .wasm under another type than application/wasm gets it compiled from
// its bytes instead. Without WebAssembly there is nothing to compile: the
// page says so.
self.veltraneProgram = typeof WebAssembly !== 'object' ? null
  : WebAssembly.compileStreaming(fetch('veltrane.wasm')).catch(() =>
    fetch('veltrane.wasm').then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));
