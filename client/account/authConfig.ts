// Sign-in addresses from the build configuration.
import build from '../../config/build.json';
import { API_URL } from '../core/config';

const raw = build as Record<string, unknown>;
const text = (k: string, fallback: string) => (typeof raw[k] === 'string' && raw[k] ? (raw[k] as string) : fallback);

export const authConfig = {
  googleAuthUrl: text('googleAuthUrl', 'https://accounts.google.com/o/oauth2/v2/auth'),
  googleClientId: text('googleClientId', ''),
  appleAuthUrl: text('appleAuthUrl', 'https://appleid.apple.com/auth/authorize'),
  appleClientId: text('appleClientId', ''),
  termsUrl: text('termsUrl', ''),
  privacyUrl: text('privacyUrl', ''),
  backendOrigin: API_URL,
};
