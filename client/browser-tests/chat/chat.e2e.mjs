// End-to-end checks of the analyst conversation in Chromium (web mode) against the stand-in
// backend: a question with two context assets, stopping with Escape, a failed stream with
// Retry, an attached file, the chat keys from History and Memory, deep research in the same
// conversation, and tabs that survive a reload. Run: node browser-tests/chat/chat.e2e.mjs
// Uses VEKO_CLIENT_DIST when set (the build output), otherwise builds into a temporary folder.
// Needs ${VEKO_BUILD_DIR}/devserver/veko-devserver; skipped without it.
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { API, runChecks, startWebStack } from '../harness.mjs';

const cleanups = [];

/**
 * A page signed in as a fresh guest; the session is seeded again on every load. The browser
 * maps the configured backend address to the stand-in's port (no interception, so streams
 * arrive as they are sent).
 */
async function signedInPage(context, backend) {
  const guest = await (
    await fetch(`${backend}/auth/guest`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}' })
  ).json();
  const requests = [];
  // The stand-in's HTTP library compresses event streams when asked, which holds events back.
  await context.setExtraHTTPHeaders({ 'Accept-Encoding': 'identity' });
  const page = await context.newPage();
  page.on('request', (req) => {
    if (req.url().startsWith(API)) requests.push({ method: req.method(), path: new URL(req.url()).pathname, body: req.postData() });
  });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript((s) => {
    localStorage.setItem('dovrin:accessToken', s.accessToken);
    localStorage.setItem('dovrin:refreshToken', s.refreshToken);
    localStorage.setItem('dovrin:user', JSON.stringify(s.user));
  }, guest);
  return { page, requests, errors, guest };
}

async function open(page, origin) {
  await page.goto(origin);
  await page.waitForSelector('[data-testid="chat-panel"]', { timeout: 15000 });
}

/**
 * Drops an asset on the chat column. `fromPage` starts the drag at an element of the page, as
 * a watchlist row does, and waits for the drop overlay; otherwise the data arrives as from
 * another window. Returns the overlay's text (null when none was awaited).
 */
async function dropAsset(page, asset, { fromPage = true } = {}) {
  await page.evaluate(
    ([a, inApp]) => {
      const panel = document.querySelector('[data-testid="chat-panel"]');
      const dt = new DataTransfer();
      dt.setData('application/veko-asset', JSON.stringify(a));
      const row = document.createElement('div');
      row.draggable = true;
      document.body.append(row);
      const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
      window.__vekoDrag = { panel, row, fire };
      if (inApp) fire(row, 'dragstart');
      fire(panel, 'dragenter');
      fire(panel, 'dragover');
    },
    [asset, fromPage],
  );
  const overlay = fromPage ? await page.locator('.vc-drop').innerText({ timeout: 5000 }) : null;
  await page.evaluate((inApp) => {
    const { panel, row, fire } = window.__vekoDrag;
    fire(panel, 'drop');
    if (inApp) fire(row, 'dragend');
    row.remove();
  }, fromPage);
  return overlay;
}

async function ask(page, text) {
  const box = page.getByRole('textbox', { name: 'Message' });
  await box.fill(text);
  await box.press('Enter');
}

const lastAnswer = (page) => page.locator('[data-testid="assistant-message"]').last();
const streamBodies = (requests) => requests.filter((r) => r.path === '/chat/stream').map((r) => JSON.parse(r.body));

const scenarios = {
  async 'a question with two context assets shows tool chips, a table, sources and suggestions'({ page, requests }) {
    // Asset data dragged in from another window is not taken.
    await dropAsset(page, { symbol: 'EVIL', type: 'STOCK', name: 'Evil' }, { fromPage: false });
    assert.equal(await dropAsset(page, { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' }), 'Drop asset to add context');
    await dropAsset(page, { symbol: 'AMD', type: 'STOCK', name: 'AMD' });
    await page.waitForFunction(() => document.querySelectorAll('.vc-context-chip').length >= 2, null, { timeout: 5000 });
    const chips = await page.locator('.vc-context-chip').allInnerTexts();
    assert.deepEqual(chips.map((t) => t.replace('✕', '').trim()), ['NVDA', 'AMD']);
    await ask(page, 'How is NVDA doing vs AMD?');
    await page.waitForSelector('[data-testid="tool-chip"]', { timeout: 10000 });
    await page.waitForSelector('[data-testid="progress-line"]');
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"]', { timeout: 30000 });
    const answer = lastAnswer(page);
    await answer.locator('.md-table table').first().waitFor({ timeout: 5000 });
    assert.match(await answer.locator('[data-testid="sources"] button').first().innerText(), /^Analyzed \d+ sources?$/);
    assert.ok((await page.locator('[data-testid="suggestions"] button').count()) > 0, 'follow-up suggestions are offered');
    const [body] = streamBodies(requests);
    assert.equal(body.messages.at(-1).content, '[Compare assets: NVDA (STOCK) and AMD (STOCK)]\n\nHow is NVDA doing vs AMD?');
    assert.ok(body.conversationId, 'the conversation was created first');
    assert.equal(await page.locator('[data-testid="chat-tab"] .vc-tab-title').first().innerText(), 'How is NVDA doing vs AMD?');
  },

  async 'Escape stops the answer and keeps the partial text'({ page }) {
    await ask(page, 'Give me the technical picture for TSLA');
    const answer = lastAnswer(page);
    await answer.locator('.vc-markdown').waitFor({ timeout: 15000 });
    await page.waitForFunction(() => {
      const m = [...document.querySelectorAll('[data-testid="assistant-message"]')].at(-1);
      return m?.dataset.streaming === 'true' && (m.querySelector('.vc-markdown')?.textContent ?? '').length > 20;
    });
    // New words fade in while the answer streams.
    await page.waitForSelector('[data-testid="assistant-message"] .vc-markdown .vc-word', { timeout: 5000 });
    await page.locator('body').press('Escape');
    await page.waitForSelector('[data-testid="assistant-message"]:last-child[data-streaming="false"]', { timeout: 5000 }).catch(() => {});
    assert.equal(await answer.getAttribute('data-streaming'), 'false');
    await page.waitForTimeout(800); // the reveal finishes what had arrived
    const kept = await answer.locator('.vc-markdown').innerText();
    await page.waitForTimeout(800);
    assert.equal(await answer.locator('.vc-markdown').innerText(), kept, 'nothing arrives after the stop');
    assert.ok(kept.length > 20);
    assert.equal(await answer.locator('[data-testid="message-error"]').count(), 0);
    assert.equal(await page.locator('[data-testid="stop-button"]').count(), 0);
  },

  async 'a failed stream shows the error with Retry, and Retry asks again'({ page, backend, requests }) {
    await fetch(`${backend}/__dev/faults`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ path: '/chat/stream', times: 1, breakAfter: 2 }),
    });
    await ask(page, 'Price of AAPL?');
    const error = page.locator('[data-testid="message-error"]');
    await error.waitFor({ timeout: 30000 });
    assert.match(await error.innerText(), /^Error: /);
    const before = streamBodies(requests).length;
    await error.getByRole('button', { name: 'Retry' }).click();
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
    assert.equal(await page.locator('[data-testid="message-error"]').count(), 0, 'the failed pair is gone');
    assert.equal(await page.locator('[data-testid="user-message"]').count(), 1);
    assert.equal(streamBodies(requests).length, before + 1);
  },

  async 'an attached PDF shows its upload progress, then its pages, and goes with the question'({ page, requests }) {
    // A three-page PDF padded so that a throttled upload takes a moment.
    const pages = [1, 2, 3].map((n) => `${n + 2} 0 obj << /Type /Page /Parent 2 0 R >> endobj`).join('\n');
    const pdf = `%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Count 3 >> endobj\n${pages}\n%${'x'.repeat(160_000)}\n%%EOF\n`;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 100_000 });
    await page.locator('input[type="file"]').setInputFiles({ name: 'report.pdf', mimeType: 'application/pdf', buffer: Buffer.from(pdf) });
    const bar = page.getByRole('progressbar', { name: 'Uploading report.pdf' });
    await page.waitForFunction(() => {
      const v = Number(document.querySelector('.vc-upload-bar')?.getAttribute('aria-valuenow'));
      return v > 0 && v < 100;
    }, null, { timeout: 10000 });
    await bar.waitFor({ state: 'detached', timeout: 15000 });
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    const chip = page.getByTestId('attachment-chip');
    await page.waitForSelector('.vc-attachment-ready', { timeout: 15000 });
    assert.match(await chip.innerText(), /report\.pdf 3p/);
    assert.equal(await chip.getAttribute('title'), 'report.pdf — 3 pages');
    await ask(page, 'Summarise the attached report');
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
    const [body] = streamBodies(requests);
    assert.equal(body.attachmentIds?.length, 1, 'the ready file goes with the question');
    assert.equal(await chip.count(), 0, 'sending empties the staged files');
  },

  async 'a thumb opens the feedback dialog over the whole window and sends a negative rating with its issue'({ page, requests }) {
    await ask(page, 'Price of AAPL?');
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
    const answer = lastAnswer(page);
    await answer.getByRole('button', { name: 'Bad response' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor({ timeout: 5000 });
    const shown = await page.evaluate(() => {
      const d = document.querySelector('[role="dialog"]');
      const backdrop = d.parentElement.getBoundingClientRect();
      const box = d.getBoundingClientRect();
      const hit = (x, y) => d.contains(document.elementFromPoint(x, y));
      return {
        backdrop: [backdrop.left, backdrop.top, backdrop.width, backdrop.height],
        inLog: !!d.closest('[role="log"]'),
        // Every corner of the dialog is drawn, not clipped by the message box.
        corners: [hit(box.left + 4, box.top + 4), hit(box.right - 4, box.top + 4), hit(box.left + 4, box.bottom - 4), hit(box.right - 4, box.bottom - 4)],
      };
    });
    assert.deepEqual(shown, { backdrop: [0, 0, 1600, 1000], inLog: false, corners: [true, true, true, true] });
    await page.waitForFunction(() => document.activeElement?.matches('[role="dialog"] textarea'), null, { timeout: 2000 });
    await dialog.getByRole('combobox').selectOption('outdated_data');
    await dialog.getByRole('textbox').fill('  Prices are from last week  ');
    await dialog.getByRole('button', { name: 'Submit' }).click();
    await dialog.waitFor({ state: 'detached', timeout: 5000 });
    const sent = requests.filter((r) => r.path === '/chat/feedback').map((r) => JSON.parse(r.body));
    assert.equal(sent.length, 1);
    assert.deepEqual({ rating: sent[0].rating, category: sent[0].category, comment: sent[0].comment }, { rating: 'negative', category: 'outdated_data', comment: 'Prices are from last week' });
    const down = answer.getByRole('button', { name: 'You disliked this' });
    assert.equal(await down.locator('svg').getAttribute('fill'), 'currentColor');
    assert.match(await answer.getByRole('button', { name: 'Good response' }).getAttribute('class'), /vc-action-dim/);
  },

  async 'Ctrl+I and Ctrl+Shift+I from History or Memory return to the conversation with the composer focused'({ page }) {
    const composerFocused = () =>
      page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Message', null, { timeout: 3000 });
    await page.getByRole('button', { name: 'Conversation history' }).click();
    await page.getByTestId('history').waitFor();
    await page.keyboard.press('Control+i');
    await composerFocused();
    assert.equal(await page.getByTestId('history').count(), 0);
    await page.getByTestId('open-memory').click();
    await page.getByRole('button', { name: 'Conversation history' }).waitFor();
    await page.waitForFunction(() => !document.querySelector('textarea[aria-label="Message"]'));
    await page.keyboard.press('Control+Shift+I');
    await composerFocused();
    assert.equal(await page.locator('[data-testid="chat-tab"]').count(), 2, 'a new tab was opened');
  },

  async 'deep research continues the conversation, and History lists it once with both turns'({ page, requests, backend, guest }) {
    await ask(page, 'Price of AAPL?');
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
    await page.getByRole('button', { name: /^Web\/X search OFF/ }).click();
    await ask(page, 'Deep dive on AAPL');
    await page.waitForFunction(
      () => {
        const answers = document.querySelectorAll('[data-testid="assistant-message"]');
        return answers.length === 2 && answers[1].dataset.streaming === 'false' && answers[1].querySelector('.vc-markdown');
      },
      null,
      { timeout: 90000 },
    );
    const [chat] = streamBodies(requests);
    const [research] = requests.filter((r) => r.path === '/chat/deep-research').map((r) => JSON.parse(r.body));
    assert.ok(chat.conversationId);
    assert.equal(research.conversationId, chat.conversationId, 'the research turn joins the conversation');
    await page.getByRole('button', { name: 'Conversation history' }).click();
    const entries = page.locator('.vc-history-entry');
    await entries.first().waitFor({ timeout: 5000 });
    assert.equal(await entries.count(), 1, 'one conversation, no empty one beside it');
    assert.doesNotMatch(await entries.first().innerText(), /New conversation/);
    const detail = await (
      await fetch(`${backend}/conversations/${chat.conversationId}`, { headers: { authorization: `Bearer ${guest.accessToken}` } })
    ).json();
    assert.deepEqual(
      detail.messages.filter((m) => m.role === 'USER').map((m) => m.content),
      ['Price of AAPL?', 'Deep dive on AAPL'],
    );
  },

  async 'tabs and their answers come back after a reload'({ page, origin }) {
    await ask(page, 'Price of AAPL?');
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
    await page.getByTestId('new-chat').click();
    await ask(page, 'Latest news on MSFT');
    await page.waitForSelector('[data-testid="assistant-message"][data-streaming="false"] .vc-markdown', { timeout: 30000 });
    await page.waitForTimeout(700); // past the 500 ms save
    const titles = await page.locator('[data-testid="chat-tab"] .vc-tab-title').allInnerTexts();
    const answer = await lastAnswer(page).locator('.vc-markdown').innerText();
    await open(page, origin);
    assert.deepEqual(await page.locator('[data-testid="chat-tab"] .vc-tab-title').allInnerTexts(), titles);
    assert.equal(await lastAnswer(page).locator('.vc-markdown').innerText(), answer);
    assert.equal(await page.locator('[data-testid="chat-tab"][aria-selected="true"] .vc-tab-title').innerText(), 'Latest news on MSFT');
  },
};

await runChecks(cleanups, async (check) => {
  // Slow enough pacing that a stop lands in the middle of the text.
  const stack = await startWebStack(cleanups, 'chat checks', { backendArgs: ['--pace-ms', '40', '--quiet'] });
  if (!stack) return;
  const { backend, origin, browser } = stack;
  let shots = 0;
  for (const [name, run] of Object.entries(scenarios)) {
    const context = await browser.newContext({ locale: 'en-US', viewport: { width: 1600, height: 1000 } });
    let page;
    const ok = await check(name, async () => {
      const signedIn = await signedInPage(context, backend);
      page = signedIn.page;
      await open(page, origin);
      await run({ page, requests: signedIn.requests, backend, origin, guest: signedIn.guest });
      assert.deepEqual(signedIn.errors, [], 'no page errors');
    });
    if (!ok && process.env.VEKO_E2E_SHOTS && page) await page.screenshot({ path: join(process.env.VEKO_E2E_SHOTS, `chat-${++shots}.png`) });
    await context.close();
  }
});
