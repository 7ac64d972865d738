// The harness's set-up: a test that fails with its browsers open does not
// hold the run open, and leaves no browser behind.
'use strict';
const assert = require('node:assert');
const { test } = require('node:test');
const { spawnSync } = require('child_process');
const path = require('path');

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return false;
  }
};

test('a failed test with its page and another browser open ends its run and leaves no browser', () => {
  // Bounded well under the ctest limit: a run held open is killed, and fails.
  // A run of its own, not a test of this one.
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const r = spawnSync(process.execPath, ['--test', path.join(__dirname, 'fixtures/left-open.js')], {
    env,
    encoding: 'utf8',
    timeout: 120000,
    killSignal: 'SIGKILL',
  });
  assert.strictEqual(r.signal, null, 'the run was held open:\n' + r.stdout);
  assert.strictEqual(r.status, 1, r.stdout + r.stderr);
  assert.match(r.stdout, /failed on purpose/);
  const m = /browsers (\d+) (\d+)/.exec(r.stdout);
  assert.ok(m, r.stdout);
  for (const pid of [m[1], m[2]]) assert.ok(!alive(Number(pid)), 'browser ' + pid + ' is still running');
});
