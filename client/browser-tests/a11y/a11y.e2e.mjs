// Accessibility of every screen, in English and Spanish: a new user's walk in Chromium (web mode)
// against the stand-in backend, with an axe-core scan of each screen on the way; any serious or
// critical violation fails. Also checks where and how toasts are drawn.
// Run: node browser-tests/a11y/a11y.e2e.mjs (VEKO_CLIENT_DIST: the built interface, else one is
// built; needs ${VEKO_BUILD_DIR}/devserver/veko-devserver and is skipped without it).
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { axeFindings, openPage, pickDesk, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];


/**
 * Contrast is measured on what is drawn, so words still fading in would read as faint: waits
 * until no finite animation (fade-ins, toasts) has run for three polls in a row, as an answer's
 * reveal adds words over time. Endless ones (spinners, pulses) do not count.
 */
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

/** Scans and records what it finds under the screen's name, so one run lists every screen's faults. */
function scanner(page, lang, found) {
  return async (name) => {
    await settled(page);
    for (const v of await axeFindings(page)) found.push(`[${lang}] ${name}: ${v}`);
  };
}

async function screen(page, name, timeout = 20000) {
  try {
    await page.waitForSelector(`.vk-app[data-screen="${name}"]`, { timeout });
  } catch (e) {
    const now = await page.locator('.vk-app').getAttribute('data-screen').catch(() => null);
    throw new Error(`expected screen ${name}, found ${now}`, { cause: e });
  }
}

/** Shows the email fields where they sit behind their toggle. */
async function openEmailFields(page) {
  const toggle = page.locator('.veko-auth__toggle[aria-expanded="false"]');
  if ((await toggle.count()) > 0) await toggle.first().click();
}

const TEXTS = {
  en: {
    getStarted: 'Get started free', haveAccount: 'Already have an account? Sign in', create: 'Create Account',
    email: 'Email address', password: 'Password (min. 8 characters)', confirm: 'Confirm password',
    forgot: 'Forgot password?', sendLink: 'Send reset link', backToLogin: 'Back to sign in', createOne: 'Create one', guest: 'Continue as guest', signUp: 'Sign Up', bad: 'Bad response', cancel: 'Cancel',
  },
  es: {
    getStarted: 'Empieza gratis', haveAccount: '¿Ya tienes cuenta? Inicia sesión', create: 'Crear cuenta',
    email: 'Correo electrónico', password: 'Contraseña (mín. 8 caracteres)', confirm: 'Confirma la contraseña',
    forgot: '¿Has olvidado tu contraseña?', sendLink: 'Enviar enlace', backToLogin: 'Volver al inicio de sesión', createOne: 'Crea una', guest: 'Continuar como invitado', signUp: 'Registrarse', bad: 'Bad response', cancel: 'Cancelar',
  },
};

let n = 0;
const freshEmail = () => `a11y${Date.now()}-${n++}@example.com`;

/** Welcome, every sign-in mode, registering, the main shell with an answer, its views and dialogs. */
async function newUserWalk(page, lang, found) {
  const tx = TEXTS[lang];
  const check = scanner(page, lang, found);
  await screen(page, 'welcome');
  await check('welcome');

  await page.getByRole('button', { name: tx.haveAccount, exact: true }).click();
  await screen(page, 'sign-in');
  await check('sign-in (login)');
  await openEmailFields(page);
  await check('sign-in (login, email fields)');
  await page.getByRole('button', { name: tx.forgot, exact: true }).click();
  await check('sign-in (forgotten password)');
  await page.locator(`input[placeholder="${tx.email}"]`).fill(freshEmail());
  await page.getByRole('button', { name: tx.sendLink, exact: true }).click();
  await page.getByRole('button', { name: tx.backToLogin, exact: true }).waitFor({ timeout: 10000 });
  await check('sign-in (reset link sent)');
  await page.getByRole('button', { name: tx.backToLogin, exact: true }).click();
  await page.getByRole('button', { name: tx.createOne, exact: true }).click();
  await check('sign-in (register)');
  await openEmailFields(page);
  await page.locator(`input[placeholder="${tx.email}"]`).fill(freshEmail());
  await page.locator(`input[placeholder="${tx.password}"]`).fill('correct-horse-9');
  await page.locator(`input[placeholder="${tx.confirm}"]`).fill('correct-horse-9');
  await check('sign-in (register, filled)');
  await page.getByRole('button', { name: tx.create, exact: true }).click();

  // The stand-in answers "first run" for a new account, as the real service does.
  await screen(page, 'template-pick', 30000);
  await check('desk screen');
  await pickDesk(page);
  await screen(page, 'main-shell', 30000);
  await page.waitForSelector('[data-testid="chat-panel"]', { timeout: 15000 });
  await page.waitForSelector('.dv-dockview, .vk-docking', { timeout: 15000 });
  await check('main shell');

  const box = page.locator('[data-testid="chat-panel"] textarea').first();
  await box.fill('Price of AAPL?');
  await box.press('Enter');
  await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
  await check('main shell with an answer');

  await page.getByRole('button', { name: tx.bad }).last().click();
  await page.getByRole('dialog').waitFor({ timeout: 5000 });
  await check('feedback dialog');
  await page.getByRole('dialog').getByRole('button', { name: tx.cancel, exact: true }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached', timeout: 5000 });

  await page.locator('body').press('Control+Shift+?');
  await page.waitForSelector('[data-testid="shortcut-sheet"]', { timeout: 5000 });
  await check('shortcut sheet');
  await page.keyboard.press('Escape');
  await page.waitForSelector('[data-testid="shortcut-sheet"]', { state: 'detached', timeout: 5000 });

  await page.getByTestId('open-memory').click();
  await page.waitForSelector('[data-testid="memory-view"]', { timeout: 5000 });
  await check('memory view');
  await page.getByTestId('open-memory').click();

  await page.locator('.vc-header-actions button').first().click();
  await page.waitForSelector('[data-testid="history"]', { timeout: 5000 });
  await check('conversation history');
  await page.locator('.vc-header-actions button').first().click();

  await page.evaluate(() => {
    for (const kind of ['error', 'success', 'info', 'warn']) {
      window.dispatchEvent(new CustomEvent('veko:toast', { detail: { kind, message: `A ${kind} message`, ttl: 60000 } }));
    }
  });
  await page.waitForSelector('.veko-toast', { timeout: 5000 });
  await check('toasts');
}

/** A guest reaches the main shell and opens the sign-in dialog from the banner. */
async function guestWalk(page, lang, found) {
  const tx = TEXTS[lang];
  const check = scanner(page, lang, found);
  await screen(page, 'welcome');
  await page.getByRole('button', { name: tx.getStarted, exact: true }).click();
  await page.getByRole('button', { name: tx.guest, exact: true }).click();
  await screen(page, 'main-shell', 30000);
  await page.waitForSelector('[data-testid="chat-panel"]', { timeout: 15000 });
  await check('main shell (guest)');
  await page.getByTestId('open-memory').click();
  await page.waitForSelector('[data-testid="memory-view"]', { timeout: 5000 });
  await check('memory view (guest)');
  await page.getByRole('button', { name: tx.signUp, exact: true }).click();
  await page.getByRole('dialog').waitFor({ timeout: 5000 });
  await check('sign-in dialog');
  await openEmailFields(page);
  await check('sign-in dialog (email fields)');
}

await runChecks(cleanups, async (check) => {
  const stack = await startWebStack(cleanups, 'accessibility checks');
  if (!stack) return;
  const { origin, browser } = stack;

  const newContext = async (lang) => {
    const { page, errors } = await openPage(browser, cleanups, lang === 'es' ? 'es-ES' : 'en-US', { identity: true });
    await page.goto(origin);
    return { page, errors };
  };

  let shots = 0;
  const shot = async (page, name) => {
    if (process.env.VEKO_E2E_SHOTS) await page.screenshot({ path: join(process.env.VEKO_E2E_SHOTS, `a11y-${++shots}-${name}.png`) });
  };

  for (const lang of ['en', 'es']) {
    for (const [walk, run] of [['a new user', newUserWalk], ['a guest', guestWalk]]) {
      await check(`${walk}'s screens have no serious or critical accessibility fault (${lang})`, async () => {
        const { page, errors } = await newContext(lang);
        const found = [];
        try {
          await run(page, lang, found);
        } catch (e) {
          await shot(page, `${lang}-${walk.replace(/\W+/g, '-')}`);
          throw e;
        }
        if (found.length > 0) throw new Error(`${found.length} finding(s):\n${found.join('\n')}`);
        assert.deepEqual(errors, [], 'no page errors');
      });
    }
  }

  await check('toasts sit at the top right under the title strip, 320 px wide, tinted by kind', async () => {
    const { page } = await newContext('en');
    await page.getByRole('button', { name: 'Get started free', exact: true }).click();
    await page.getByRole('button', { name: 'Continue as guest', exact: true }).click();
    await screen(page, 'main-shell', 30000);
    await page.evaluate(() => {
      for (const kind of ['success', 'info', 'warn']) {
        window.dispatchEvent(new CustomEvent('veko:toast', { detail: { kind, message: `A ${kind} message`, ttl: 60000 } }));
      }
    });
    await page.waitForSelector('.veko-toast--warn');
    const drawn = await page.evaluate(() => {
      const bar = document.querySelector('.vk-title-strip, .vk-top-bar').getBoundingClientRect();
      return [...document.querySelectorAll('.veko-toast')].map((el) => {
        const r = el.getBoundingClientRect();
        const icon = el.querySelector('.veko-toast__icon');
        return {
          kind: el.dataset.kind,
          width: Math.round(r.width),
          rightGap: Math.round(window.innerWidth - r.right),
          belowBar: r.top >= bar.bottom,
          fixed: getComputedStyle(el.parentElement).position,
          background: getComputedStyle(el).backgroundImage,
          icon: getComputedStyle(icon).color,
          svg: !!icon.querySelector('svg'),
        };
      });
    });
    assert.deepEqual(drawn.map((d) => d.kind), ['success', 'info', 'warn']);
    for (const d of drawn) {
      assert.equal(d.width, 320, `${d.kind} width`);
      assert.ok(d.rightGap >= 0 && d.rightGap <= 24, `${d.kind} sits at the right edge (gap ${d.rightGap})`);
      assert.ok(d.belowBar, `${d.kind} is under the title strip`);
      assert.equal(d.fixed, 'fixed');
      assert.ok(d.svg, `${d.kind} has its icon`);
    }
    // Each kind its own tint: green, blue, amber icons and backgrounds that differ.
    assert.deepEqual(drawn.map((d) => d.icon), ['rgb(34, 197, 94)', 'rgb(59, 130, 246)', 'rgb(245, 158, 11)']);
    assert.equal(new Set(drawn.map((d) => d.background)).size, 3, drawn.map((d) => d.background).join('\n'));
    const tops = await page.locator('.veko-toast').evaluateAll((els) => els.map((e) => e.getBoundingClientRect().top));
    assert.ok(tops[0] < tops[1] && tops[1] < tops[2], 'stacked downwards, oldest first');
  });
});
