import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ATTRIBUTION_CLAIMED_KEY, ATTRIBUTION_PENDING_TOKEN_KEY, ATTRIBUTION_SUMMARY_KEY, DEVICE_ID_KEY } from '../persist/keys';
import { claimAttribution, type ClaimDeps } from './claim';
import { getDeviceId, getPlatformName } from './device';
import { classifyLink, parseAddress, type AddressParser, type DeepLink } from './links';
import { handleLinks, resetDeepLinkListener, startDeepLinkListener, type DeepLinkDeps } from './listener';
import { peekPendingAttributionToken, resetPendingTokenMemory, setPendingAttributionToken, takePendingAttributionToken } from './pending';

class MemoryStorage {
  items = new Map<string, string>();
  getItem(k: string) {
    return this.items.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.items.set(k, String(v));
  }
  removeItem(k: string) {
    this.items.delete(k);
  }
}

// The other parser family: `veko://x/y` has no host and the path "//x/y".
const hostlessParser: AddressParser = (text) => {
  const m = /^([a-z][a-z0-9+.-]*:)(\/\/[^?#]*)?(?:\?([^#]*))?/i.exec(text);
  if (!m) throw new TypeError('Invalid URL');
  return { protocol: m[1].toLowerCase(), hostname: '', pathname: m[2] ?? '', searchParams: new URLSearchParams(m[3] ?? '') };
};

// The other family as it reads the rest like URL does: user information and port dropped, dot
// segments resolved, and the host folded into the path.
const resolvingHostlessParser: AddressParser = (text) => {
  const url = new URL(text);
  return {
    protocol: url.protocol,
    hostname: '',
    pathname: (url.hostname ? `//${url.hostname}` : '') + url.pathname,
    searchParams: url.searchParams,
  };
};

describe('classifyLink', () => {
  const attribution = (token: string | null): DeepLink => ({ kind: 'attribution', token });
  const cases: [string, DeepLink | null][] = [
    ['veko://attribution?token=abc123', attribution('abc123')],
    ['veko://attribution/?token=a.b-c_d~e%2Bf/g=h:i', attribution('a.b-c_d~e+f/g=h:i')],
    ['veko://attribution?token=a+b', attribution(null)],
    ['VEKO://attribution?token=abc', attribution('abc')],
    ['veko://attribution', attribution(null)],
    ['veko://attribution?token=', attribution(null)],
    ['veko://attribution?token=a&token=b', attribution(null)],
    ['veko://attribution?token=%3Cscript%3E', attribution(null)],
    ['veko://attribution?token=' + 'x'.repeat(513), attribution(null)],
    ['veko://attribution?token=' + 'x'.repeat(512), attribution('x'.repeat(512))],
    ['veko://brokerage/callback', { kind: 'brokerage' }],
    ['veko://brokerage/callback?x=1', { kind: 'brokerage' }],
    ['veko://brokerage', { kind: 'other' }],
    ['veko://brokerage/other', { kind: 'other' }],
    ['veko://attribution/extra?token=abc', { kind: 'other' }],
    ['veko://Attribution?token=abc', { kind: 'other' }],
    ['veko://settings', { kind: 'other' }],
    ['https://attribution?token=abc', null],
    ['https://brokerage/callback', null],
    ['vekos://attribution?token=abc', null],
    ['javascript:alert(1)', null],
  ];
  it.each(cases)('%s', (text, expected) => {
    expect(classifyLink(text, parseAddress)).toEqual(expected);
  });

  it.each<[string, DeepLink | null]>([
    ['veko://attribution?token=abc', attribution('abc')],
    ['veko://brokerage/callback', { kind: 'brokerage' }],
    ['veko://elsewhere/callback', { kind: 'other' }],
    ['https://attribution?token=abc', null],
  ])('with a parser that reports no host: %s', (text, expected) => {
    expect(classifyLink(text, hostlessParser)).toEqual(expected);
  });

  describe.each<[string, AddressParser]>([
    ['URL', parseAddress],
    ['a parser that reports no host', hostlessParser],
    ['a parser that reports no host and resolves dot segments', resolvingHostlessParser],
  ])('only the exact text of the two forms, with %s', (_parser, parse) => {
    it.each<[string, DeepLink]>([
      ['veko://attribution?token=abc', attribution('abc')],
      ['Veko://attribution#top', attribution(null)],
      ['veko://brokerage/callback?x=1', { kind: 'brokerage' }],
      ['VEKO://brokerage/callback#done', { kind: 'brokerage' }],
    ])('takes %s', (text, expected) => {
      expect(classifyLink(text, parse)).toEqual(expected);
    });

    it.each([
      'veko://user:pw@attribution?token=abc',
      'veko://@attribution?token=abc',
      'veko://user@brokerage/callback',
      'veko://attribution:8080?token=abc',
      'veko://attribution:?token=abc',
      'veko://brokerage:443/callback',
      'veko://x/../attribution?token=abc',
      'veko:/./attribution?token=abc',
      'veko:/.//attribution?token=abc',
      'veko:/%2e//attribution?token=abc',
      'veko://attribution/.?token=abc',
      'veko://attribution/%2E?token=abc',
      'veko://attribution/%2e%2E?token=abc',
      'veko://brokerage/./callback',
      'veko://brokerage/x/../callback',
      'veko://brokerage/%2e/callback',
      'veko://brokerage//callback',
      'veko://attri\tbution?token=abc',
    ])('ignores %s', (text) => {
      expect(classifyLink(text, parse)).toEqual({ kind: 'other' });
    });
  });

  it('passes a parse failure on', () => {
    expect(() => classifyLink('not an address')).toThrow();
  });
});

function linkDeps(over: Partial<DeepLinkDeps> = {}) {
  const calls: string[] = [];
  let handler: ((links: unknown) => void) | null = null;
  const deps: DeepLinkDeps = {
    inShell: () => true,
    subscribe: async (h) => {
      calls.push('subscribe');
      handler = h;
    },
    getCurrent: async () => null,
    focus: async () => void calls.push('focus'),
    storeToken: (t) => void calls.push(`token:${t}`),
    track: (n) => void calls.push(`track:${n}`),
    brokerageReturned: () => void calls.push('brokerage-connect-callback'),
    parse: parseAddress,
    ...over,
  };
  return { deps, calls, deliver: (links: unknown) => handler?.(links) };
}

describe('handling links', () => {
  it.each<[string, string[]]>([
    ['veko://attribution?token=t1', ['focus', 'token:t1', 'track:deep_link_attribution_token']],
    ['veko://attribution', ['focus']],
    ['veko://brokerage/callback', ['focus', 'track:deep_link_brokerage_callback', 'brokerage-connect-callback']],
    ['veko://unknown', ['focus']],
    ['veko://user:pw@attribution?token=t1', ['focus']],
    ['veko://brokerage/x/../callback', ['focus']],
    ['https://attribution?token=t1', []],
    ['https://brokerage/callback', []],
  ])('%s', (link, expected) => {
    const { deps, calls } = linkDeps();
    handleLinks([link], deps);
    expect(calls).toEqual(expected);
  });

  it('handles every address of one event in order and skips one that does not parse', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { deps, calls } = linkDeps();
    handleLinks(['veko://attribution?token=first', '::bad::', 'veko://brokerage/callback'], deps);
    expect(calls.filter((c) => !c.startsWith('focus'))).toEqual([
      'token:first',
      'track:deep_link_attribution_token',
      'track:deep_link_brokerage_callback',
      'brokerage-connect-callback',
    ]);
    expect(warn).toHaveBeenCalledWith('[deep-link] failed to parse URL', '::bad::', expect.anything());
    warn.mockRestore();
  });
});

describe('startDeepLinkListener', () => {
  beforeEach(() => resetDeepLinkListener());

  it('subscribes once, then reads the launch link and handles it once', async () => {
    const { deps, calls, deliver } = linkDeps({ getCurrent: async () => ['veko://attribution?token=cold'] });
    await startDeepLinkListener(deps);
    await startDeepLinkListener(deps);
    expect(calls.filter((c) => c === 'subscribe')).toHaveLength(1);
    expect(calls.filter((c) => c.startsWith('token:'))).toEqual(['token:cold']);
    deliver(['veko://attribution?token=warm']);
    expect(calls.filter((c) => c.startsWith('token:'))).toEqual(['token:cold', 'token:warm']);
  });

  it('skips a launch link the event already delivered while the read was on its way', async () => {
    let deliverEarly: (links: unknown) => void = () => undefined;
    const { deps, calls } = linkDeps({
      subscribe: async (h) => {
        deliverEarly = h;
      },
      getCurrent: async () => {
        deliverEarly(['veko://brokerage/callback']);
        return ['veko://brokerage/callback'];
      },
    });
    await startDeepLinkListener(deps);
    expect(calls.filter((c) => c === 'brokerage-connect-callback')).toHaveLength(1);
  });

  it('does nothing outside the shell, and logs a refused subscription', async () => {
    const outside = linkDeps({ inShell: () => false });
    await startDeepLinkListener(outside.deps);
    expect(outside.calls).toEqual([]);

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const refused = linkDeps({
      subscribe: async () => {
        throw new Error('command plugin:event|listen not allowed');
      },
    });
    await startDeepLinkListener(refused.deps);
    expect(warn).toHaveBeenCalledWith('[deep-link] init failed (likely web/dev target):', expect.any(Error));
    warn.mockRestore();
  });
});

describe('pending attribution token', () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
    vi.stubGlobal('window', { localStorage: storage });
    resetPendingTokenMemory();
  });
  afterEach(() => vi.unstubAllGlobals());

  it('is mirrored in storage, survives a new run, and is cleared when taken', () => {
    setPendingAttributionToken('tok');
    expect(storage.getItem(ATTRIBUTION_PENDING_TOKEN_KEY)).toBe('tok');
    resetPendingTokenMemory();
    expect(peekPendingAttributionToken()).toBe('tok');
    expect(takePendingAttributionToken()).toBe('tok');
    expect(takePendingAttributionToken()).toBeNull();
    expect(storage.getItem(ATTRIBUTION_PENDING_TOKEN_KEY)).toBeNull();
  });

  it('lives in memory when storage throws', () => {
    vi.stubGlobal('window', {
      get localStorage(): Storage {
        throw new Error('denied');
      },
    });
    setPendingAttributionToken('mem');
    expect(takePendingAttributionToken()).toBe('mem');
    expect(takePendingAttributionToken()).toBeNull();
  });
});

describe('claimAttribution', () => {
  function claimDeps(over: Partial<ClaimDeps> = {}) {
    const storage = new MemoryStorage();
    let pending: string | null = 'tok-1';
    const posts: unknown[] = [];
    const deps: ClaimDeps = {
      claims: () => true,
      accessToken: () => 'access',
      takeToken: () => {
        const t = pending;
        pending = null;
        return t;
      },
      version: async () => '1.0.30',
      environment: () => ({ os: 'linux', locale: 'es-ES', timezone: 'Europe/Madrid', screen: '1440x900', distribution: 'unknown' }),
      post: async (body) => {
        posts.push(body);
        return { acquisitionSource: 'news' };
      },
      storage: () => storage,
      now: () => 1700000000000,
      ...over,
    };
    return { deps, storage, posts };
  }

  it('sends the token and fingerprint once, then keeps the summary and the marker', async () => {
    const { deps, storage, posts } = claimDeps();
    await claimAttribution(deps);
    await claimAttribution(deps);
    expect(posts).toEqual([
      {
        token: 'tok-1',
        fingerprint: { os: 'linux', locale: 'es-ES', timezone: 'Europe/Madrid', screen: '1440x900', distribution: 'unknown', appVersion: '1.0.30' },
      },
    ]);
    expect(storage.getItem(ATTRIBUTION_CLAIMED_KEY)).toBe('1700000000000');
    expect(JSON.parse(storage.getItem(ATTRIBUTION_SUMMARY_KEY)!)).toEqual({ acquisitionSource: 'news' });
  });

  it('after a failed claim tries again at the next call, without the token the failure consumed', async () => {
    let fail = true;
    const { deps, storage, posts } = claimDeps();
    deps.post = async (body) => {
      posts.push(body);
      if (fail) throw new Error('503');
      return {};
    };
    await claimAttribution(deps);
    expect(storage.getItem(ATTRIBUTION_CLAIMED_KEY)).toBeNull();
    fail = false;
    await claimAttribution(deps);
    expect(posts.map((p) => 'token' in (p as object))).toEqual([true, false]);
    expect(storage.getItem(ATTRIBUTION_CLAIMED_KEY)).not.toBeNull();
  });

  it('runs one claim at a time while sign-in events repeat', async () => {
    let release: (v: unknown) => void = () => undefined;
    const { deps, posts } = claimDeps();
    deps.post = (body) => {
      posts.push(body);
      return new Promise((r) => (release = r));
    };
    const first = claimAttribution(deps);
    await claimAttribution(deps);
    await claimAttribution(deps);
    release({});
    await first;
    expect(posts).toHaveLength(1);
  });

  it.each<[string, Partial<ClaimDeps>, boolean]>([
    ['a build that does not claim writes the marker without a request', { claims: () => false }, true],
    ['no access token: nothing sent, the token kept, the marker absent', { accessToken: () => null }, false],
  ])('%s', async (_name, over, marker) => {
    const { deps, storage, posts } = claimDeps(over);
    await claimAttribution(deps);
    expect(posts).toEqual([]);
    expect(storage.getItem(ATTRIBUTION_CLAIMED_KEY) !== null).toBe(marker);
    expect(deps.takeToken()).toBe('tok-1');
  });

  it('sends no token field when none is pending, and keeps no summary of an empty answer', async () => {
    const { deps, storage, posts } = claimDeps({ takeToken: () => null });
    deps.post = async (body) => {
      posts.push(body);
      return undefined;
    };
    await claimAttribution(deps);
    expect(Object.keys(posts[0] as object)).toEqual(['fingerprint']);
    expect(storage.getItem(ATTRIBUTION_SUMMARY_KEY)).toBeNull();
    expect(storage.getItem(ATTRIBUTION_CLAIMED_KEY)).not.toBeNull();
  });
});

describe('device identifier', () => {
  it('is created once, kept across runs, and made anew when its entry is deleted', () => {
    const storage = new MemoryStorage();
    let n = 0;
    const deps = { storage: () => storage, uuid: () => `uuid-${++n}`, now: () => 0, random: () => 0.5 };
    expect(getDeviceId(deps)).toBe('uuid-1');
    expect(getDeviceId(deps)).toBe('uuid-1');
    storage.removeItem(DEVICE_ID_KEY);
    expect(getDeviceId(deps)).toBe('uuid-2');
  });

  it('falls back to time and random in base 36 without a UUID generator, and is null without storage', () => {
    const storage = new MemoryStorage();
    const id = getDeviceId({ storage: () => storage, now: () => 1700000000000, random: () => 0.123456789 });
    expect(id).toMatch(/^veko-[0-9a-z]+-[0-9a-z]{8}$/);
    expect(id!.split('-')[1]).toBe((1700000000000).toString(36));
    expect(getDeviceId({ storage: () => null, now: () => 0, random: Math.random })).toBeNull();
    const full = { getItem: () => null, setItem: () => { throw new Error('quota'); } };
    expect(getDeviceId({ storage: () => full, now: () => 0, random: Math.random })).toBeNull();
  });

  it.each<[string | undefined, string]>([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    ['', 'linux'],
    [undefined, 'linux'],
  ])('platform name of %s', (ua, name) => {
    expect(getPlatformName(ua)).toBe(name);
  });
});
