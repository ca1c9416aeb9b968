// Charts in answers, as a new user walks it in Chromium (web mode) against the stand-in backend:
// register, ask the analyst for a chart, see it drawn, pin it, reload and find the pin kept;
// answers with every chart form pass an axe-core scan in English and Spanish.
// Run: node browser-tests/charts/charts.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else one
// is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];
const PINS_KEY = 'veko:dashboard-pins-v1';

const TEXTS = {
  en: {
    haveAccount: 'Already have an account? Sign in', createOne: 'Create one', create: 'Create Account',
    email: 'Email address', password: 'Password (min. 8 characters)', confirm: 'Confirm password',
    technical: 'Show the technical chart for NVDA', compare: 'Compare NVDA, AMD and INTC correlation',
    pinned: 'Pinned to dashboard: NVDA chart',
  },
  es: {
    haveAccount: '¿Ya tienes cuenta? Inicia sesión', createOne: 'Crea una', create: 'Crear cuenta',
    email: 'Correo electrónico', password: 'Contraseña (mín. 8 caracteres)', confirm: 'Confirma la contraseña',
    technical: 'Muestra el gráfico técnico de NVDA', compare: 'Compara NVDA, AMD e INTC con su correlación',
    pinned: 'Anclado al panel: NVDA chart',
  },
};


async function register(page, tx) {
  await registerNewUser(page, tx, 'charts');
  await page.waitForSelector('[data-testid="chat-panel"]', { timeout: 15000 });
}

async function ask(page, text) {
  const box = page.locator('[data-testid="chat-panel"] textarea').first();
  await box.fill(text);
  await box.press('Enter');
  await page.waitForFunction(
    (count) => {
      const answers = document.querySelectorAll('[data-testid="assistant-message"]');
      return answers.length === count && answers[count - 1].dataset.streaming === 'false';
    },
    await page.locator('[data-testid="user-message"]').count(),
    { timeout: 60000 },
  );
  return page.locator('[data-testid="assistant-message"]').last();
}

/** The chart is drawn on canvases across the whole width of its box. */
async function drawnCanvas(chart) {
  // Messages out of view are not laid out (content-visibility): bring the chart into view first.
  await chart.waitFor({ state: 'attached', timeout: 20000 });
  await chart.scrollIntoViewIfNeeded();
  await chart.locator('[data-testid="chart-plot"]').waitFor({ timeout: 20000 });
  await chart.locator('[data-testid="chart-plot"]').evaluate(
    (el) =>
      new Promise((ok, fail) => {
        const t0 = performance.now();
        const poll = () => {
          if ([...el.querySelectorAll('canvas')].some((c) => c.width > 0 && c.height > 0)) return ok();
          if (performance.now() - t0 > 10000) return fail(new Error('no canvas drawn'));
          requestAnimationFrame(poll);
        };
        poll();
      }),
  );
  const { box, drawn } = await chart.locator('[data-testid="chart-plot"]').evaluate((el) => ({
    box: Math.round(el.getBoundingClientRect().width),
    drawn: Math.round(el.firstElementChild.getBoundingClientRect().width),
  }));
  assert.ok(box > 100, `plot is ${box}px wide`);
  assert.ok(Math.abs(drawn - box) <= 2, `chart ${drawn}px fills the plot ${box}px`);
}

async function settled(page) {
  await page.waitForFunction(
    () => {
      const busy = document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity);
      window.__quietPolls = busy ? 0 : (window.__quietPolls ?? 0) + 1;
      return window.__quietPolls >= 3;
    },
    null,
    { polling: 100, timeout: 15000 },
  );
  await page.evaluate(() => (window.__quietPolls = 0));
}

/** Serious and critical axe findings inside the answers. */
async function scanAnswers(page) {
  await settled(page);
  return axeFindings(page, ['[data-testid="message-list"]']);
}

/** Runs a scenario on a fresh page; a failure leaves a screenshot when VEKO_E2E_SHOTS names a folder. */
async function withPage(newPage, lang, name, run) {
  const { page, errors } = await newPage(lang);
  try {
    await run(page);
  } catch (e) {
    if (process.env.VEKO_E2E_SHOTS) await page.screenshot({ path: join(process.env.VEKO_E2E_SHOTS, `charts-${name}-${lang}.png`) }).catch(() => {});
    throw e;
  }
  assert.deepEqual(errors, [], 'no page errors');
}

const storedPins = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]'), PINS_KEY);

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'chart checks');
  if (!stack) return;
  const { origin, browser } = stack;

  const newPage = async (lang) => {
    const { page, errors } = await openPage(browser, cleanups, lang === 'es' ? 'es-ES' : 'en-US', { identity: true });
    await page.goto(origin);
    return { page, errors };
  };

  for (const lang of ['en', 'es']) {
    const tx = TEXTS[lang];
    await check(`a new user pins the analyst's price chart and finds it kept after a reload (${lang})`, async () => {
      await withPage(newPage, lang, 'pin', async (page) => {
        await register(page, tx);
        const answer = await ask(page, tx.technical);
        const chart = answer.locator('[data-testid="chart-price"]');
        await drawnCanvas(chart);
        if (process.env.VEKO_E2E_SHOTS) await page.screenshot({ path: join(process.env.VEKO_E2E_SHOTS, `charts-price-${lang}.png`) });
        assert.equal(await chart.getByRole('group', { name: 'Time range filter' }).locator('[aria-pressed="true"]').innerText(), '1M');
        // Bollinger bands and MACD arrive as indicators: six series to choose from.
        const filter = chart.getByRole('group', { name: 'Indicator filter' });
        assert.equal(await filter.getByRole('button').innerText(), 'Indicators: All');
        await filter.getByRole('button').click();
        assert.ok((await filter.getByRole('checkbox').count()) >= 6);
        assert.deepEqual(await scanAnswers(page), [], 'the open indicator list passes the scan');
        await filter.getByRole('checkbox', { name: 'MACD Signal' }).uncheck();
        assert.equal(await filter.getByRole('button').first().innerText(), 'Indicators: 6');
        await chart.locator('.vch-title').click();
        await filter.getByRole('checkbox').first().waitFor({ state: 'detached', timeout: 3000 });

        await chart.locator('button[title="Pin to dashboard"]').click();
        await page.locator('.veko-toast', { hasText: tx.pinned }).waitFor({ timeout: 5000 });
        const pins = await storedPins(page);
        assert.equal(pins.length, 1);
        assert.match(pins[0].id, /^pin-\d+-\d+$/);
        assert.equal(pins[0].kind, 'chart');
        assert.equal(pins[0].title, 'NVDA chart');
        assert.ok(pins[0].payload.bars.length > 30 && pins[0].sourceMessageId);

        // The button now unpins the same chart instead of pinning it again.
        await chart.locator('button[title="Unpin from dashboard"]').waitFor({ timeout: 5000 });

        // The dashboard shows the pin as a widget drawing the chart.
        await page.locator('[data-tab-id="dashboard"]').click();
        const widget = page.locator(`.vk-dash [data-widget-id="pin:${pins[0].id}"]`);
        await widget.waitFor({ timeout: 20000 });
        await widget.scrollIntoViewIfNeeded();
        assert.match(await widget.innerText(), /NVDA chart/i);
        await widget.locator('canvas').first().waitFor({ timeout: 20000 });

        // A reload in a plain browser signs out (tokens stay in memory there); the pin stays.
        await page.reload();
        await page.waitForSelector('.vk-app[data-screen]', { timeout: 40000 });
        assert.deepEqual(await storedPins(page), pins, 'the pin is kept');
      });
    });

    await check(`an answer with several charts draws each and passes the accessibility scan (${lang})`, async () => {
      await withPage(newPage, lang, 'several', async (page) => {
        await register(page, tx);
        const answer = await ask(page, tx.compare);
        await drawnCanvas(answer.locator('[data-testid="chart-performance"]'));
        const table = answer.locator('[data-testid="chart-asset-comparison"]');
        await table.scrollIntoViewIfNeeded();
        await answer.locator('[data-testid="chart-correlation"] td[title*=" vs "]').first().waitFor();
        if (process.env.VEKO_E2E_SHOTS) await page.screenshot({ path: join(process.env.VEKO_E2E_SHOTS, `charts-several-${lang}.png`) });
        // The comparison table sorts from the header.
        const header = table.getByRole('button', { name: /^Day %/ });
        await header.click();
        assert.equal(await header.innerText(), 'Day % ▼');
        const days = await table.locator('tbody tr').evaluateAll((rows) => rows.map((r) => parseFloat(r.querySelectorAll('td')[1].textContent)));
        assert.deepEqual(days, [...days].sort((a, b) => b - a));
        // One pin per chart of the answer.
        const pinButtons = answer.locator('button[title="Pin to dashboard"]');
        assert.equal(await pinButtons.count(), 3);
        assert.deepEqual(await scanAnswers(page), []);
      });
    });
  }
});
