"""Types bytes into a tmux pane in pieces with pauses between them, as a slow
link delivers a key sequence, from one process that stays running.

usage: slow_feeder.py SOCKET PANE GAP_MS PIECE...

Each PIECE is a run of bytes in hexadecimal, blank-separated ("1b 5b"). The
pieces go out in order, GAP_MS apart, through one tmux control client started
once: each is a send-keys command on the client's input, and the next goes
out once tmux has answered the last and GAP_MS have passed since it went.
Nothing is started per piece, so on a busy machine the pauses stay what they
are meant to be instead of growing by the start of a tmux process each.

Prints to standard error the longest time between two pieces.
"""

import subprocess
import sys
import time


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__.split("\n\n")[1])
    socket, pane, gap = sys.argv[1], sys.argv[2], int(sys.argv[3]) / 1000
    pieces = sys.argv[4:]
    client = subprocess.Popen(
        ["tmux", "-u", "-f", "/dev/null", "-S", socket, "-C", "attach-session", "-t", pane],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
        bufsize=1,
    )

    def run(command):
        """Sends one command and waits for tmux's answer to it: the %end or
        %error line whose flags say it came from this client."""
        client.stdin.write(command + "\n")
        client.stdin.flush()
        while True:
            line = client.stdout.readline()
            if not line:
                sys.exit("slow_feeder: the tmux client ended")
            words = line.split()
            if words[0] in ("%end", "%error") and words[-1] == "1":
                if words[0] == "%error":
                    sys.exit("slow_feeder: tmux refused: " + command)
                return

    # Once this answer is in, the client is attached and every command
    # goes out at once.
    run("display-message -p ready")
    longest = 0.0
    sent = None
    for piece in pieces:
        if sent is not None:
            time.sleep(max(0.0, sent + gap - time.monotonic()))
            longest = max(longest, time.monotonic() - sent)
        sent = time.monotonic()
        run("send-keys -t %s -H %s" % (pane, piece))
    # The end of its input detaches the client; what it still prints
    # (the pane's output) is read and dropped meanwhile.
    client.communicate()
    print("slow_feeder: %d pieces, at most %.0f ms apart" % (len(pieces), longest * 1000), file=sys.stderr)


main()
