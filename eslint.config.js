// ESLint over the page's, the studio's and the tests' JavaScript
// (tests/format/js.sh; Prettier keeps the layout).
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    rules: {
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
      'no-var': 'error',
      'prefer-const': 'error',
      eqeqeq: ['error', 'always'],
      // Control characters and runs of spaces are what some patterns look for.
      'no-control-regex': 'off',
      'no-regex-spaces': 'off',
    },
  },
  {
    files: ['web/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: {
        ...globals.browser,
        // The Emscripten builds' glue and the vendored QR code library,
        // classic scripts the pages load before their modules.
        createZoqMachine: 'readonly',
        createZoqCheck: 'readonly',
        createZoqPreview: 'readonly',
        createZoqImport: 'readonly',
        qrcode: 'readonly',
      },
    },
  },
  {
    // Classic scripts: the service worker, and what runs before the modules.
    files: ['web/sw.js', 'web/boot.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    files: ['web/sw.js'],
    languageOptions: { globals: globals.serviceworker },
  },
  {
    files: ['tests/web/**/*.js', 'scripts/**/*.js', 'eslint.config.js'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node } },
  },
  {
    // What a test hands to page.evaluate() runs in the page, beside what
    // the pages publish for the tests.
    files: ['tests/web/**/*.js'],
    languageOptions: {
      globals: {
        ...globals.browser,
        ...Object.fromEntries(
          [
            'zoqPage',
            'zoqAudio',
            'zoqLayout',
            'zoqRecord',
            'zoqSettings',
            'zoqShare',
            'zoqWords',
            'zoqStudio',
            'zoqImport',
            'zoqResults',
          ].map((n) => [n, 'readonly']),
        ),
      },
    },
  },
];
