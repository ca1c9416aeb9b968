// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthStore } from '../core/auth/authStore';
import { sendAppEvent } from '../core/events/appEvents';
import { setLanguageOverride } from '../core/i18n';
import { SignInDialog } from './SignInDialog';
import { SignInScreen } from './SignInScreen';
import { WelcomeScreen } from './WelcomeScreen';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let el: HTMLDivElement;
let root: Root;
const original = AuthStore.getState();

beforeEach(() => {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
});
afterEach(async () => {
  await act(async () => root.unmount());
  el.remove();
  AuthStore.setState({ ...original, isLoading: false, error: null, isGuest: false, isAuthenticated: false }, true);
  localStorage.clear();
  vi.restoreAllMocks();
});

const render = (node: React.ReactNode) => act(async () => root.render(node));
const input = (placeholder: string) => {
  const found = el.querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`);
  if (!found) throw new Error(`no field "${placeholder}"`);
  return found;
};
async function type(placeholder: string, value: string) {
  const field = input(placeholder);
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const leave = (placeholder: string) => act(async () => void input(placeholder).dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
const button = (name: string) => {
  const b = [...el.querySelectorAll('button')].find((x) => x.getAttribute('aria-label') === name || x.textContent?.trim() === name);
  if (!b) throw new Error(`no button "${name}"`);
  return b;
};
const click = (name: string) => act(async () => button(name).click());
const alerts = () => [...el.querySelectorAll('[role="alert"]')].map((a) => a.textContent);

describe('register form validation', () => {
  it.each([
    ['an email without an at sign', 'me.example.com', 'password1', 'password1', 'Invalid email address'],
    ['a 7-character password', 'me@x.io', 'passwo1', 'passwo1', 'Password must be at least 8 characters'],
    ['a confirmation one character off', 'me@x.io', 'password1', 'password2', "Passwords don't match"],
  ])('%s keeps submit disabled and shows its message once the field was left', async (_l, email, pw, confirm, message) => {
    await render(<SignInScreen mode="register" />);
    await click('Create account with email');
    await type('Email address', email);
    await type('Password (min. 8 characters)', pw);
    await type('Confirm password', confirm);
    expect(alerts()).toEqual([]);
    for (const p of ['Email address', 'Password (min. 8 characters)', 'Confirm password']) await leave(p);
    expect(alerts()).toEqual([message]);
    expect(button('Create Account').disabled).toBe(true);
  });

  it('8 characters pass; the name is trimmed and omitted when blank', async () => {
    const register = vi.fn(async () => {});
    AuthStore.setState({ register });
    await render(<SignInScreen mode="register" />);
    await click('Create account with email');
    await type('Your name (optional)', '   ');
    await type('Email address', 'me@x.io');
    await type('Password (min. 8 characters)', 'passwor8');
    await type('Confirm password', 'passwor8');
    expect(button('Create Account').disabled).toBe(false);
    await click('Create Account');
    expect(register).toHaveBeenCalledWith('me@x.io', 'passwor8', undefined);
  });
});

describe('sign-in screen', () => {
  it.each([
    ['login', 'Sign in with email', 'Hide email and password fields', 'Sign In'],
    ['register', 'Create account with email', 'Hide email account form', 'Create Account'],
  ] as const)('%s: the email fields start hidden behind their toggle', async (mode, show, hide, submit) => {
    await render(<SignInScreen mode={mode} />);
    expect(el.querySelector('input[type="email"]')).toBeNull();
    expect(button(show).getAttribute('aria-expanded')).toBe('false');
    await click(show);
    expect(el.querySelector('input[type="email"]')).not.toBeNull();
    expect(button(submit)).toBeTruthy();
    await click(hide);
    expect(el.querySelector('input[type="email"]')).toBeNull();
  });


  it('a wrong password shows the store error, keeps what was typed, and typing clears it', async () => {
    AuthStore.setState({ login: vi.fn(async () => AuthStore.setState({ error: 'Invalid email or password' })) });
    await render(<SignInScreen mode="login" />);
    await click('Sign in with email');
    await type('Email address', 'me@x.io');
    await type('Password', 'nope');
    await click('Sign In');
    expect(alerts()).toContain('Invalid email or password');
    expect(input('Email address').value).toBe('me@x.io');
    expect(input('Password').value).toBe('nope');
    await type('Password', 'nope2');
    expect(alerts()).toEqual([]);
  });

  it('the login password message shows once the field was left, even when empty', async () => {
    await render(<SignInScreen mode="login" />);
    await click('Sign in with email');
    await leave('Password');
    expect(alerts()).toEqual(['Password is required']);
  });

  it('the reset link carries the email; success shows the confirmation and "back" opens the login form', async () => {
    const forgotPassword = vi.fn(async () => {});
    AuthStore.setState({ forgotPassword });
    await render(<SignInScreen mode="login" />);
    await click('Sign in with email');
    await type('Email address', 'me@x.io');
    await click('Forgot password?');
    expect(input('Email address').value).toBe('me@x.io');
    await click('Send reset link');
    expect(forgotPassword).toHaveBeenCalledWith('me@x.io');
    expect(el.textContent).toContain('Check your email for the reset link.');
    await click('Back to sign in');
    expect(el.querySelector('[data-mode="login"]')).not.toBeNull();
  });

  it('a failed reset keeps the form', async () => {
    AuthStore.setState({
      forgotPassword: vi.fn(async () => {
        AuthStore.setState({ error: 'Too many attempts. Please try again later.' });
        throw new Error('429');
      }),
    });
    await render(<SignInScreen mode="forgot" />);
    await type('Email address', 'me@x.io');
    await click('Send reset link');
    expect(el.querySelector('[data-mode="forgot"]')).not.toBeNull();
    expect(alerts()).toContain('Too many attempts. Please try again later.');
  });

  it('redraws in Spanish at once when the override changes', async () => {
    await render(<SignInScreen mode="login" />);
    await click('Sign in with email');
    expect(el.textContent).toContain('Sign in to Veko Terminal');
    await act(async () => setLanguageOverride('es'));
    expect(el.textContent).toContain('Inicia sesión en Veko Terminal');
    expect(el.textContent).toContain('Continuar como invitado');
    expect(input('Correo electrónico')).toBeTruthy();
  });
});

describe('welcome screen', () => {
  it('opens register from the primary button and login from the link', async () => {
    const onChoose = vi.fn();
    await render(<WelcomeScreen onChoose={onChoose} />);
    expect(el.textContent).toContain('Your AI investing terminal.');
    await click('Get started free');
    await click('Already have an account? Sign in');
    expect(onChoose.mock.calls).toEqual([['register'], ['login']]);
  });
});

describe('sign-in dialog', () => {
  it('opens on the event in register mode; a guest is upgraded and the dialog closes', async () => {
    const upgradeGuest = vi.fn(async () => AuthStore.setState({ isGuest: false }));
    const register = vi.fn();
    AuthStore.setState({ isAuthenticated: true, isGuest: true, accessToken: 'g', upgradeGuest, register });
    await render(<SignInDialog />);
    expect(el.querySelector('[role="dialog"]')).toBeNull();
    await act(async () => sendAppEvent('open-auth-modal'));
    expect(el.textContent).toContain('Create your free account');
    await type('Email address', 'me@x.io');
    await type('Password (min. 8 characters)', 'password1');
    await type('Confirm password', 'password1');
    await click('Create Account');
    expect(upgradeGuest).toHaveBeenCalledWith('me@x.io', 'password1', undefined);
    expect(register).not.toHaveBeenCalled();
    expect(el.querySelector('[role="dialog"]')).toBeNull();
  });

  it('login mode needs an at sign and a password', async () => {
    await render(<SignInDialog />);
    await act(async () => sendAppEvent('open-auth-modal'));
    await click('Sign in');
    expect(el.textContent).toContain('Sign in to your account');
    await type('Email address', 'me');
    await type('Password', 'x');
    expect(button('Sign In').disabled).toBe(true);
    await type('Email address', 'me@x.io');
    expect(button('Sign In').disabled).toBe(false);
    await click('Close');
    expect(el.querySelector('[role="dialog"]')).toBeNull();
  });
});
