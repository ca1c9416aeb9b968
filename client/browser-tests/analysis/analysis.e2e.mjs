// Asset notes and analysis requests as a new user meets them in Chromium (web mode) against the
// stand-in backend: "/note NVDA …" from the command palette opens the NVDA tab with the draft in
// the notes composer; the note is saved, edited and found again after a reload; a section's
// analysis button opens a new chat tab whose question carries the numbers the panel shows; the
// notes, the header and an open analysis menu pass an axe-core scan in English and Spanish.
// Run: node browser-tests/analysis/analysis.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else
// one is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { SIGN_UP, axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];

const TEXTS = {
  en: {
    ...SIGN_UP.en,
    composer: 'New note', editor: 'Edit note', save: 'Save note', edit: 'Edit',
    analyzeTechnicals: 'Analyze Technicals', technicalLabel: 'Technical Analysis', more: 'More analyses',
    menuTitle: 'Veko AI Analysis', recommended: 'Recommended', headerButton: 'Veko AI',
    emailOption: 'Sign in with email', loginPassword: 'Password', signIn: 'Sign In',
  },
  es: {
    ...SIGN_UP.es,
    composer: 'Nueva nota', editor: 'Editar nota', save: 'Guardar nota', edit: 'Editar',
    analyzeTechnicals: 'Analizar Técnico', technicalLabel: 'Análisis técnico', more: 'Más análisis',
    menuTitle: 'Análisis Veko AI', recommended: 'Recomendado', headerButton: 'Veko AI',
    emailOption: 'Iniciar sesión con email', loginPassword: 'Contraseña', signIn: 'Iniciar sesión',
  },
};

/** A reload in a plain browser keeps no tokens: the user signs in again. */
async function reloadAndSignIn(page, tx, email) {
  await page.reload();
  await page.waitForSelector('.vk-app[data-screen="welcome"]', { timeout: 20000 });
  await page.getByRole('button', { name: tx.haveAccount, exact: true }).click();
  const toggle = page.getByRole('button', { name: tx.emailOption, exact: true });
  if ((await toggle.count()) > 0) await toggle.click();
  await page.locator(`input[placeholder="${tx.email}"]`).fill(email);
  await page.locator(`input[placeholder="${tx.loginPassword}"]`).fill('correct-horse-9');
  await page.getByRole('button', { name: tx.signIn, exact: true }).click();
  await page.waitForSelector('.vk-app[data-screen="main-shell"]', { timeout: 30000 });
}

/** A number as the interface wrote it in either language ("$1,234.50", "1.234,50 US$"). */
function parseShown(text, lang) {
  const t = text.replace(/[^\d.,-]/g, '');
  const plain = lang === 'es' ? t.replace(/\./g, '').replace(',', '.') : t.replace(/,/g, '');
  return Number(plain);
}

// The asset panel's header: the one holding the price.
const HEADER = 'header:has([data-testid="asset-price"])';
const notes = (page) => page.locator('.vk-notes');
const composer = (page, tx) => page.locator(`textarea[aria-label="${tx.composer}"]`);

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'notes and analysis checks');
  if (!stack) return;
  const { origin, browser } = stack;

  for (const lang of ['en', 'es']) {
    const tx = TEXTS[lang];
    await check(`notes from the palette, kept over a reload; a section analysis carries the shown numbers (${lang})`, async () => {
      const { page, errors } = await openPage(browser, cleanups, lang === 'es' ? 'es-ES' : 'en-US');
      await page.goto(origin);
      const email = await registerNewUser(page, tx, 'notes');
      await page.waitForSelector('.dv-groupview .vk-tab', { timeout: 30000 });

      // "/note NVDA watch 180 support": the tab opens at its notes with the draft in the composer.
      await page.locator('body').press('Control+k');
      await page.locator('[data-testid="command-palette"]').waitFor({ timeout: 10000 });
      await page.keyboard.type('/note NVDA watch 180 support');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => [...document.querySelectorAll('.dv-groupview .vk-tab')].some((e) => e.dataset.tabId === 'STOCK-NVDA'), null, { timeout: 10000 });
      await composer(page, tx).waitFor({ timeout: 20000 });
      await page.waitForFunction((label) => document.querySelector(`textarea[aria-label="${label}"]`)?.value === 'watch 180 support', tx.composer, { timeout: 10000 });
      await page.waitForFunction((label) => document.activeElement === document.querySelector(`textarea[aria-label="${label}"]`), tx.composer, { timeout: 5000 });
      assert.ok(await notes(page).evaluate((el) => {
        const r = el.getBoundingClientRect();
        return r.top < window.innerHeight && r.bottom > 0;
      }), 'the notes are scrolled into view');

      await notes(page).getByRole('button', { name: tx.save, exact: true }).click();
      await page.locator('.vk-note:not([aria-busy]) .vk-note-body').waitFor({ timeout: 10000 });
      assert.equal(await composer(page, tx).inputValue(), '');
      assert.equal((await page.locator('.vk-note-body').innerText()).trim(), 'watch 180 support');

      await page.locator('.vk-note').getByRole('button', { name: tx.edit, exact: true }).click();
      await page.locator(`textarea[aria-label="${tx.editor}"]`).fill('watch **175** then 190');
      await page.locator('.vk-notes-editor').getByRole('button', { name: tx.save, exact: true }).click();
      await page.locator('.vk-note-body strong').waitFor({ timeout: 10000 });
      assert.equal(await page.locator('.vk-note-body strong').innerText(), '175');
      assert.deepEqual(await axeFindings(page, ['.vk-notes', HEADER]), [], 'notes and header pass the scan');

      // The note is the server's: it is there again after a reload.
      await reloadAndSignIn(page, tx, email);
      const tab = page.locator('.dv-groupview .vk-tab[data-tab-id="STOCK-NVDA"]');
      await tab.waitFor({ timeout: 20000 });
      await tab.click();
      await page.locator('.vk-note-body strong').waitFor({ timeout: 20000 });
      assert.equal((await page.locator('.vk-note-body').innerText()).trim(), 'watch 175 then 190');

      // The technical section's button: a new chat tab whose question carries the shown numbers.
      const analyze = page.getByRole('button', { name: tx.analyzeTechnicals, exact: true });
      await analyze.waitFor({ timeout: 30000 });
      await page.locator('[data-testid="asset-price"]').waitFor({ timeout: 20000 });
      const chatTabsBefore = await page.locator('.vc-tabs [role="tab"]').count();
      const streamed = page.waitForRequest((r) => r.url().includes('/chat/stream') && r.method() === 'POST', { timeout: 20000 });
      await analyze.scrollIntoViewIfNeeded();
      await analyze.click();
      const body = JSON.parse((await streamed).postData());
      const question = body.messages[body.messages.length - 1].content;
      assert.match(question, /\[ON_SCREEN STATE for NVDA \(STOCK\) — verified live data from the user's terminal, fetched \S+ \(\d+s ago\)\]/);
      assert.match(question, /Using current market data and technical indicators, provide a professional technical analysis for NVDA\./);

      const shownPrice = parseShown(await page.locator('[data-testid="asset-price"]').innerText(), lang);
      const summaryPrice = Number(/- Price: \$([\d,.]+)/.exec(question)?.[1].replace(/,/g, ''));
      assert.ok(shownPrice > 0 && Math.abs(summaryPrice - shownPrice) < 0.005, `price ${summaryPrice} is the shown ${shownPrice}`);
      const rsiHeading = page.locator('.vts-h', { hasText: 'RSI' }).first();
      const shownRsi = parseShown(await rsiHeading.locator('span').first().innerText(), lang);
      const summaryRsi = Number(/- RSI\(14\): ([\d.]+)/.exec(question)?.[1]);
      assert.equal(summaryRsi, shownRsi, 'the RSI is the shown one');

      await page.waitForFunction((before) => document.querySelectorAll('.vc-tabs [role="tab"]').length === before + 1, chatTabsBefore, { timeout: 10000 });
      await page.locator('[data-testid="user-message"] .vc-label-strip', { hasText: `${tx.technicalLabel} - NVDA` }).waitFor({ timeout: 10000 });

      // The split button's arrow from the keyboard: the menu opens on its first entry and passes axe.
      const arrow = page.getByRole('button', { name: tx.more, exact: true }).first();
      await arrow.focus();
      await page.keyboard.press('Enter');
      const menu = page.locator('.vk-an-menu');
      await menu.waitFor({ timeout: 5000 });
      assert.equal(await menu.locator('.vk-an-menu-title').innerText(), tx.menuTitle);
      assert.ok((await menu.locator('[role="menuitem"]').first().innerText()).includes(tx.recommended));
      assert.ok(await menu.locator('[role="menuitem"]').first().evaluate((el) => el === document.activeElement));
      assert.deepEqual(await axeFindings(page, ['.vk-an-menu']), [], 'the open section menu passes the scan');
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached', timeout: 5000 });

      // The header's menu lists the stock analyses.
      await page.getByRole('button', { name: tx.headerButton, exact: true }).click();
      await menu.waitFor({ timeout: 5000 });
      assert.equal(await menu.locator('[role="menuitem"]').count(), 11);
      assert.deepEqual(await axeFindings(page, ['.vk-an-menu', HEADER]), [], 'the open header menu passes the scan');
      await page.keyboard.press('Escape');

      assert.deepEqual(errors, [], 'no page errors');
    });
  }
});
