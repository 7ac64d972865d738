// The headless host under Node takes the locale from the process, as the
// native one takes it from its environment: Emscripten's environment holds
// only a LANG of its own making, and the words' language follows LC_ALL,
// LC_MESSAGES and LANG (src/host/words/words.h).
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  for (const name of ['LC_ALL', 'LC_MESSAGES', 'LANG']) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
    else delete ENV[name];
  }
}]);
