# The control machine's current folder: where ansible-playbook was started. (The pipe
# lookup and local commands run in the playbook's folder, and PWD is only what a shell
# left in the environment.)
import os

from ansible.plugins.lookup import LookupBase

DOCUMENTATION = r"""
name: kbprog_cwd
short_description: the folder ansible-playbook was started in
"""


class LookupModule(LookupBase):
    def run(self, terms, variables=None, **kwargs):
        return [os.getcwd()]
