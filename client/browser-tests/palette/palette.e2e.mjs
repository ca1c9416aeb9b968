// The command palette as a new user meets it in Chromium (web mode) against the stand-in backend:
// register, press Ctrl+K in the main shell, type a ticker and press Enter to open its asset tab;
// the command is remembered and runs again from the Recent list; an instrument is found by its
// name through the stand-in's asset search; a quick action previews and runs. The open palette
// passes an axe-core scan in English and Spanish.
// Run: node browser-tests/palette/palette.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else one
// is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];

const TEXTS = {
  en: {
    haveAccount: 'Already have an account? Sign in', createOne: 'Create one', create: 'Create Account',
    email: 'Email address', password: 'Password (min. 8 characters)', confirm: 'Confirm password',
    placeholder: 'Type a symbol, command, or /template...', recent: 'Recent', suggestions: 'Suggestions',
    opener: 'Open command palette', preview: 'Set alert TSLA > 250 — breakout', pressEnter: 'Press Enter to run',
  },
  es: {
    haveAccount: '¿Ya tienes cuenta? Inicia sesión', createOne: 'Crea una', create: 'Crear cuenta',
    email: 'Correo electrónico', password: 'Contraseña (mín. 8 caracteres)', confirm: 'Confirma la contraseña',
    placeholder: 'Escribe un símbolo, un comando o /template...', recent: 'Recientes', suggestions: 'Sugerencias',
    opener: 'Abrir paleta de comandos', preview: 'Crear alerta TSLA > 250 — breakout', pressEnter: 'Pulsa Intro para ejecutar',
  },
};


async function register(page, tx) {
  await registerNewUser(page, tx, 'palette');
  await page.waitForSelector('.dv-groupview .vk-tab', { timeout: 30000 });
}

/** Serious and critical axe findings in the palette and its opener. */
const scan = (page) => axeFindings(page, ['[data-testid="command-palette"]', '[data-testid="palette-opener"]']);

const palette = (page) => page.locator('[data-testid="command-palette"]');
const input = (page) => page.locator('[data-onboarding="cmdk-input"]');
const rowLabels = (page) => page.locator('[data-testid="command-palette"] [role="option"] .vp-label').allInnerTexts();
const tabIds = (page) => page.$$eval('.dv-groupview .vk-tab', (els) => els.map((e) => e.dataset.tabId));

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'palette checks');
  if (!stack) return;
  const { origin, browser } = stack;

  for (const lang of ['en', 'es']) {
    const tx = TEXTS[lang];
    await check(`a new user opens an asset from the palette; the palette passes axe (${lang})`, async () => {
      const { page, errors } = await openPage(browser, cleanups, lang === 'es' ? 'es-ES' : 'en-US');
      await page.goto(origin);
      await register(page, tx);

      // The opener in the title strip is the tours' anchor.
      await page.locator('[data-onboarding="cmdk-hint"]').waitFor({ timeout: 5000 });
      assert.equal(await page.locator('[data-onboarding="cmdk-hint"]').getAttribute('title'), tx.opener);

      await page.locator('body').press('Control+k');
      await palette(page).waitFor({ timeout: 10000 });
      assert.equal(await input(page).getAttribute('placeholder'), tx.placeholder);
      assert.ok(await input(page).evaluate((el) => el === document.activeElement), 'the input has the focus');
      assert.deepEqual(await scan(page), [], 'the open palette passes the scan');

      await page.keyboard.type('nvda');
      assert.deepEqual((await rowLabels(page)).slice(0, 2), ['Open NVDA', 'NVDA FA']);
      assert.deepEqual(await scan(page), [], 'the palette with results passes the scan');
      await page.keyboard.press('Enter');
      await palette(page).waitFor({ state: 'detached', timeout: 5000 });
      await page.waitForFunction(() => [...document.querySelectorAll('.dv-groupview .vk-tab')].some((e) => e.dataset.tabId === 'STOCK-NVDA'), null, {
        timeout: 10000,
      });
      const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('veko:command-recents-v1')));
      assert.deepEqual(stored.map((r) => [r.id, r.query]), [['asset:NVDA:overview', 'nvda']]);

      // Ctrl+K again: the command is under Recent, and runs again from there.
      await page.locator('body').press('Control+k');
      await palette(page).waitFor({ timeout: 5000 });
      const groups = await page.locator('[data-testid="command-palette"] .vp-group').evaluateAll((els) => els.map((e) => e.textContent));
      assert.deepEqual(groups, [tx.recent, tx.suggestions]);
      assert.equal((await rowLabels(page))[0], 'Open NVDA');
      assert.deepEqual(await scan(page), [], 'the palette with recent commands passes the scan');

      // A name, not a ticker: the stand-in's asset search finds it while the user types.
      await page.keyboard.type('advanced micro');
      await page.waitForFunction(
        () => [...document.querySelectorAll('[data-testid="command-palette"] [role="option"] .vp-label')].some((e) => e.textContent.startsWith('AMD')),
        null,
        { timeout: 10000 },
      );
      // Escape closes only the palette.
      await page.keyboard.press('Escape');
      await palette(page).waitFor({ state: 'detached', timeout: 5000 });

      // A quick action previews alone and runs on Enter.
      await page.evaluate(() => {
        window.__alert = null;
        window.addEventListener('veko:open-alert-composer', (e) => (window.__alert = e.detail), { once: true });
      });
      await page.locator('[data-onboarding="cmdk-hint"]').click();
      await palette(page).waitFor({ timeout: 5000 });
      await page.keyboard.type('/alert tsla > 250 breakout');
      assert.deepEqual(await rowLabels(page), [tx.preview]);
      assert.ok((await palette(page).innerText()).includes(tx.pressEnter));
      assert.deepEqual(await scan(page), [], 'the quick-action preview passes the scan');
      await page.keyboard.press('Enter');
      await palette(page).waitFor({ state: 'detached', timeout: 5000 });
      assert.deepEqual(await page.evaluate(() => window.__alert), { symbol: 'TSLA', operator: 'GT', threshold: 250, message: 'breakout' });

      assert.ok((await tabIds(page)).includes('STOCK-NVDA'));
      assert.deepEqual(errors, [], 'no page errors');
    });
  }
});
