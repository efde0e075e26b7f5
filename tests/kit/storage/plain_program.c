/* A program built without resources: the resource reader must answer "absent" for it. */
int main(void)
{
    return 0;
}
