// The studio's WebAssembly builds of the command-line tools (zoq-check,
// zoq-import) and its preview: an instance from a compiled module, and a
// tool's command line run on files of its own file system.
import zoqWords from './words.js';

// Emscripten's hook for a module compiled once and instantiated often.
export function instantiate(module) {
  return (imports, receive) => {
    WebAssembly.instantiate(module, imports).then((inst) => receive(inst, module));
    return {};
  };
}

// create: the tool's factory (createZoqCheck, ...); files: [name, bytes]
// pairs written in /q first. Its exit status, what it said (both streams,
// a line each), and its instance, for the files it wrote.
export async function runTool(create, module, args, files) {
  let out = '';
  const M = await create({
    instantiateWasm: instantiate(module),
    print: (s) => {
      out += s + '\n';
    },
    printErr: (s) => {
      out += s + '\n';
    },
  });
  M.FS.mkdir('/q');
  M.FS.chdir('/q');
  for (const [name, bytes] of files) M.FS.writeFile(name, bytes);
  const status = M.callMain(['--lang', zoqWords.lang, ...args]);
  return { status, out, M };
}
