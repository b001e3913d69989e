// Starts fetching and compiling the program as the page begins to load, in
// parallel with xterm.js; page.js instantiates it for every run.
self.veltraneProgram = WebAssembly.compileStreaming(fetch('veltrane.wasm'));
