// The program's activity feed and detail drawer, wired to the API client.
import { api } from '../../core/api';
import { createActivityStore, type ActivityApi } from './activityStore';
import { createDrawerStore } from './drawerStore';

const activityApi = api as unknown as ActivityApi;

export const ActivityStore = createActivityStore(activityApi);
export const ActivityDrawerStore = createDrawerStore(activityApi);
