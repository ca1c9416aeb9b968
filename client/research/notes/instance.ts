// The program's one note store, on the API client; a sign-out empties it.
import { api } from '../../core/api';
import { registerSessionReset } from '../../core/auth/authStore';
import { createNoteStore } from './noteStore';

export const noteStore = createNoteStore({ api });

registerSessionReset(() => noteStore.getState().reset());
