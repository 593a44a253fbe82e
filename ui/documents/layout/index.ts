// A4 layout settings: the one entry the documents, the workspace and the settings use.
export * from './orientation';
export * from './profil';
export * from './alignement';
