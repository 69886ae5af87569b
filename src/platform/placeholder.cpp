// Controls come here.
