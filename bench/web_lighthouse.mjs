// node bench/web_lighthouse.mjs SITE [SITE...]: Lighthouse's four scores of
// the player's page, mobile and desktop, on 127.0.0.1 (A/B against another
// build). Target: 100 in accessibility, best practices and SEO, at least
// 95 in performance.
import { createRequire } from 'module';
import lighthouse from 'lighthouse';
import desktop from 'lighthouse/core/config/desktop-config.js';

const require = createRequire(import.meta.url);
const { serve, launch } = require('../tests/web/harness.js');
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

for (const dir of process.argv.slice(2)) {
  const site = await serve(dir);
  for (const mode of ['mobile', 'desktop']) {
    const browser = await launch();
    const page = await browser.newPage();
    const r = await lighthouse(site.url, { logLevel: 'error', output: 'json', onlyCategories: CATEGORIES },
      mode === 'desktop' ? desktop : undefined, page);
    const c = r.lhr.categories, a = r.lhr.audits;
    console.log(dir + ' ' + mode + ': ' + CATEGORIES.map((k) => k + ' ' + Math.round(c[k].score * 100)).join(', ') +
      ' (LCP ' + a['largest-contentful-paint'].displayValue + ', CLS ' + a['cumulative-layout-shift'].displayValue + ')');
    await browser.close();
  }
  site.server.close();
}
