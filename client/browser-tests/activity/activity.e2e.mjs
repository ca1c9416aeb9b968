// The AI activity rail, as a new user walks it in Chromium (web mode) against the stand-in backend:
// register, ask the analyst something that reads a source, see the source in the rail as it arrives,
// open its detail; reload and find it again from the recorded activity, now with the analyst's
// stance; the rail and its drawer pass an axe-core scan in English and Spanish.
// Run: node browser-tests/activity/activity.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else one
// is built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import assert from 'node:assert/strict';
import { axeFindings, openPage, registerNewUser, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];

const TEXTS = {
  en: {
    haveAccount: 'Already have an account? Sign in', createOne: 'Create one', create: 'Create Account',
    email: 'Email address', password: 'Password (min. 8 characters)', confirm: 'Confirm password',
    question: 'How is AAPL trading today?', price: 'Fetching price · AAPL', stance: /^Stance on AAPL: /,
    empty: 'No AI activity yet.', read: 'What the AI read', signals: 'Signals cited', drawer: 'AI activity detail',
    hide: 'Hide AI Activity', show: 'Show AI Activity',
    emailOption: 'Sign in with email', loginPassword: 'Password', signIn: 'Sign In',
  },
  es: {
    haveAccount: '¿Ya tienes cuenta? Inicia sesión', createOne: 'Crea una', create: 'Crear cuenta',
    email: 'Correo electrónico', password: 'Contraseña (mín. 8 caracteres)', confirm: 'Confirma la contraseña',
    question: '¿Cómo cotiza AAPL hoy?', price: 'Obteniendo precio · AAPL', stance: /^Postura sobre AAPL: /,
    empty: 'Aún no hay actividad de IA.', read: 'Lo que leyó la IA', signals: 'Señales citadas',
    drawer: 'Detalle de la actividad de IA', hide: 'Ocultar actividad de IA', show: 'Show AI Activity',
    emailOption: 'Iniciar sesión con email', loginPassword: 'Contraseña', signIn: 'Iniciar sesión',
  },
};


/** The sign-in screens a new user goes through, up to the main shell. */
async function register(page, tx) {
  const email = await registerNewUser(page, tx, 'activity');
  await page.waitForSelector('[data-testid="chat-panel"]', { timeout: 15000 });
  return email;
}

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

/** Serious and critical axe findings inside the given region. */
async function scan(page, selector) {
  await settled(page);
  return axeFindings(page, [selector]);
}

const entries = (page) => page.locator('[data-testid="activity-entry"]');
const verbs = (page) => entries(page).evaluateAll((els) => els.map((e) => e.getAttribute('title')));

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'activity checks');
  if (!stack) return;
  const { origin, browser } = stack;

  const newPage = async (lang) => {
    const { page, errors } = await openPage(browser, cleanups, lang === 'es' ? 'es-ES' : 'en-US', { identity: true });
    const activityCalls = [];
    page.on('request', (r) => {
      const path = new URL(r.url()).pathname;
      if (path.startsWith('/activity')) activityCalls.push(`${r.method()} ${path}`);
    });
    await page.goto(origin);
    return { page, errors, activityCalls };
  };

  for (const lang of ['en', 'es']) {
    const tx = TEXTS[lang];
    await check(`a new user sees the sources the analyst read, live and after a reload, and opens their detail (${lang})`, async () => {
      const { page, errors, activityCalls } = await newPage(lang);
      const email = await register(page, tx);
      // The first sign-in opens the rail; with nothing recorded it says what it is for.
      const rail = page.locator('[data-column="activityRail"]');
      await rail.getByText(tx.empty, { exact: true }).waitFor({ timeout: 15000 });
      assert.deepEqual(await scan(page, '[data-column="activityRail"]'), [], 'the empty rail passes the scan');

      await ask(page, tx.question);
      // The chat's tool steps reached the rail as they streamed: live items, the price read among them.
      await entries(page).first().waitFor({ timeout: 10000 });
      const live = await verbs(page);
      assert.ok(live.includes(tx.price), `live entries: ${live.join(' | ')}`);
      assert.equal(await page.locator('[data-testid="activity-entry"]:not([data-live])').count(), 0, 'nothing recorded shown yet');
      assert.deepEqual(await scan(page, '[data-column="activityRail"]'), [], 'the rail with entries passes the scan');

      // A live read opens at once with what the tool returned.
      await page.locator('[data-testid="activity-entry"]', { hasText: tx.price }).click();
      const drawer = page.getByRole('dialog', { name: tx.drawer });
      await drawer.getByText(tx.read, { exact: true }).waitFor({ timeout: 15000 });
      assert.match(await drawer.locator('[data-testid="activity-preview"]').innerText(), /"symbol": "AAPL"/);
      await page.keyboard.press('Escape');
      await drawer.waitFor({ state: 'detached', timeout: 5000 });

      // After a reload (and signing in again) the same sources come from the recorded activity, with the analyst's stance on top.
      await reloadAndSignIn(page, tx, email);
      await page.locator('[data-testid="activity-entry"][data-decision]').waitFor({ timeout: 15000 });
      assert.equal(await page.locator('[data-testid="activity-entry"][data-live]').count(), 0);
      const recorded = await verbs(page);
      assert.match(recorded[0], tx.stance, 'the decision is the newest entry');
      assert.deepEqual(recorded.slice(1).sort(), [...live].sort(), 'the same sources, once each');
      assert.ok(activityCalls.includes('GET /activity'), activityCalls.join(', '));

      // The decision is unseen until opened; its detail is fetched by id and keyboard reachable.
      const decision = page.locator('[data-testid="activity-entry"][data-decision]');
      assert.equal(await decision.getAttribute('data-unseen'), 'true');
      await decision.focus();
      await page.keyboard.press('Enter');
      await drawer.getByText(tx.signals, { exact: true }).waitFor({ timeout: 10000 });
      assert.match(await drawer.locator('h2').innerText(), tx.stance);
      assert.deepEqual(await scan(page, '[data-testid="activity-drawer"]'), [], 'the drawer passes the scan');
      await page.keyboard.press('Escape');
      await drawer.waitFor({ state: 'detached', timeout: 5000 });
      assert.equal(await decision.getAttribute('data-unseen'), null);
      await page.waitForFunction(() => performance.getEntriesByType('resource').some((r) => /\/activity\/[^/]+\/seen$/.test(r.name)), null, { timeout: 10000 });

      // The mark is the service's too: after another reload and sign-in the decision stays seen.
      await reloadAndSignIn(page, tx, email);
      await page.locator('[data-testid="activity-entry"][data-decision]').waitFor({ timeout: 15000 });
      assert.equal(await page.locator('[data-testid="activity-entry"][data-decision]').getAttribute('data-unseen'), null);

      // The header hides the rail; the docking area offers it back.
      await rail.getByRole('button', { name: tx.hide }).click();
      await rail.waitFor({ state: 'detached', timeout: 5000 });
      await page.getByRole('button', { name: new RegExp(tx.show) }).first().click();
      await page.locator('[data-testid="activity-entry"]').first().waitFor({ timeout: 10000 });
      assert.deepEqual(errors, [], 'no page errors');
    });
  }
});
